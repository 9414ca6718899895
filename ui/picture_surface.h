#pragma once

#include <QFrame>
#include <QImage>
#include <QPointF>

#include "render/raster_surface.h"

namespace rivuly {

// The picture surface: a sunken frame around the renderer's raster surface.
// The window repaints it from that persistent image, so a frame drawn during
// an event is shown whole once the event is over. Pointer events are passed
// on in surface units, 95.05102 across and down the client area; from a
// press until the release the surface keeps the pointer, also outside it.
class PictureSurface : public QFrame {
    Q_OBJECT

public:
    // Surface units across and down the client area, whatever its size.
    static constexpr double kScaleUnits = 95.05102;
    static constexpr int kBorder = 2;

    // `picture` is the background that every clear restores.
    explicit PictureSurface(const QImage& picture, QWidget* parent = nullptr);

    RasterSurface& Surface() { return surface_; }
    const QImage& Image() const { return surface_.Image(); }

    // The surface units of the pixel under a point given in this widget's
    // coordinates; points outside the client area lie below 0 or beyond the
    // scale.
    QPointF ToSurfaceUnits(QPointF widgetPoint) const;

signals:
    void MouseDown();
    void MouseMove(float x, float y);
    void MouseUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RasterSurface surface_;
};

} // namespace rivuly
