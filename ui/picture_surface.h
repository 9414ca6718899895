#pragma once

#include <QFrame>
#include <QImage>
#include <QPointF>

#include "render/qt/raster_surface.h"

namespace rivuly {

// The picture surface: a sunken frame around the renderer's raster surface.
// It shows whole frames only: the image it repaints from is one that
// ShowChanges handed over, which the surface no longer draws on (it draws
// the next frame on a copy), so a frame drawn on another thread never shows
// half done. Pointer events are passed
// on in surface units, 95.05102 across and down the client area. Only the
// client area sends them, and shows the crosshair: the 2 px border is no part
// of it. From a press in the client area until the release the surface keeps
// the pointer, and reports it anywhere, border and outside too. With the
// keyboard focus, the outer line of the border shows the highlight colour.
class PictureSurface : public QFrame {
    Q_OBJECT

public:
    // Surface units across and down the client area, whatever its size.
    static constexpr double kScaleUnits = 95.05102;
    static constexpr int kBorder = 2;

    // `picture` is the background that every clear restores.
    explicit PictureSurface(const QImage& picture, QWidget* parent = nullptr);

    // The surface frames are drawn on; not to be touched while a frame is
    // drawn on another thread.
    RasterSurface& Surface() { return surface_; }
    // Shows the surface's latest frame, repainting what changed since the
    // last time. /* no frame is being drawn on the surface */
    void ShowChanges();
    // The frame shown.
    const QImage& Image() const { return shown_; }

    // The surface units of the pixel under a point given in this widget's
    // coordinates; points outside the client area lie below 0 or beyond the
    // scale.
    QPointF ToSurfaceUnits(QPointF widgetPoint) const;

    // Whether a point given in this widget's coordinates lies on a pixel of
    // the client area.
    bool InClientArea(QPointF widgetPoint) const;

signals:
    void MouseDown();
    void MouseMove(float x, float y);
    void MouseUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    // Whether the pointer at `widgetPoint` is the surface's to report.
    bool Reports(QPointF widgetPoint) const { return holding_ || InClientArea(widgetPoint); }
    // The crosshair where the surface reports the pointer, else the arrow.
    void ShowCursorFor(QPointF widgetPoint);

    RasterSurface surface_;
    QImage shown_; // shares the pixels of the frame it shows with no one who draws
    bool holding_ = false; // a press in the client area holds the pointer until all buttons are up
};

} // namespace rivuly
