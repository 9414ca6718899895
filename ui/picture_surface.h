#pragma once

#include <QFrame>
#include <QImage>
#include <QPointF>

#include "render/qt/raster_surface.h"

namespace rivuly {

// The picture surface: a sunken frame around the renderer's raster surface.
// The window repaints it from that persistent image, so a frame drawn during
// an event is shown whole once the event is over. Pointer events are passed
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

    RasterSurface& Surface() { return surface_; }
    // Repaints what changed on the surface's image since the last time.
    void ShowChanges();
    const QImage& Image() { return surface_.Image(); }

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
    bool holding_ = false; // a press in the client area holds the pointer until all buttons are up
};

} // namespace rivuly
