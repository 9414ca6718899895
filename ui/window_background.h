#pragma once

class QImage;
class QWidget;

namespace rivuly {

// An X11 window that has just been mapped shows what lay beneath it (black,
// on a bare screen) until the program has handled its first exposure and
// painted. Given `look`, its first look, as the background of its native
// window, it is filled by the X server at the map itself. Call before the
// window is mapped, with its native window made; once it has painted,
// ClearWindowBackground hands the window's pixels back to the program alone.
// On other platforms (Wayland shows nothing before the first frame, the
// offscreen platform shows nothing at all) both do nothing.
void SetWindowBackground(QWidget* window, const QImage& look);
void ClearWindowBackground(QWidget* window);

} // namespace rivuly
