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

// Another client can destroy a window outright (xdotool windowclose, X's
// DestroyWindow) instead of asking the window manager to close it. Qt takes
// no notice of that, and the program would go on with no window, ticking and
// drawing for nobody. Once this is called, the application quits when
// `window` is destroyed, as after a close. Call with the native window made.
void QuitWhenDestroyed(const QWidget& window);

} // namespace rivuly
