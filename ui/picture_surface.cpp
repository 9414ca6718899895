#include "picture_surface.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace rivuly {

PictureSurface::PictureSurface(const QImage& picture, QWidget* parent)
    : QFrame(parent), surface_(picture) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kBorder);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true); // moves are reported with no button held, too
    // The raster surface's image covers the whole client area, its pale green
    // background colour wherever the picture does not, so nothing needs
    // erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPointF PictureSurface::ToSurfaceUnits(QPointF widgetPoint) const {
    const QRect client = contentsRect();
    const double column = std::floor(widgetPoint.x()) - client.left();
    const double row = std::floor(widgetPoint.y()) - client.top();
    return {column * kScaleUnits / client.width(), row * kScaleUnits / client.height()};
}

void PictureSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), surface_.Image());
    drawFrame(&painter);
}

void PictureSurface::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit MouseDown();
}

void PictureSurface::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPointF units = ToSurfaceUnits(event->position());
    emit MouseMove(static_cast<float>(units.x()), static_cast<float>(units.y()));
}

void PictureSurface::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    emit MouseUp();
}

} // namespace rivuly
