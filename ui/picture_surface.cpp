#include "picture_surface.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace rivuly {

PictureSurface::PictureSurface(const QImage& picture, QWidget* parent)
    : QFrame(parent), surface_(picture), shown_(surface_.Image()) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kBorder);
    setCursor(Qt::ArrowCursor); // the crosshair comes with the pointer into the client area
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

bool PictureSurface::InClientArea(QPointF widgetPoint) const {
    return contentsRect().contains(QPoint(static_cast<int>(std::floor(widgetPoint.x())),
                                          static_cast<int>(std::floor(widgetPoint.y()))));
}

void PictureSurface::ShowChanges() {
    shown_ = surface_.Image(); // lent: the surface's next clear or line moves it to a copy of its own
    update(surface_.TakeChanges().translated(contentsRect().topLeft()));
}

void PictureSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the rectangles asked for, each copied on its own: within one of
    // them the copy is a plain one, row by row.
    const QRect client = contentsRect();
    const QImage& image = shown_;
    for (const QRect& rect : event->region()) {
        const QRect part = rect & client;
        if (!part.isEmpty()) painter.drawImage(part.topLeft(), image, part.translated(-client.topLeft()));
    }
    if (client.contains(event->rect())) return; // the border is not to be repainted
    drawFrame(&painter);
    if (hasFocus()) {
        // On the border's outer line only: the client area stays the picture.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PictureSurface::ShowCursorFor(QPointF widgetPoint) {
    const Qt::CursorShape shape = Reports(widgetPoint) ? Qt::CrossCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape) setCursor(shape);
}

void PictureSurface::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!Reports(event->position())) return;
    holding_ = true;
    emit MouseDown();
}

void PictureSurface::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    ShowCursorFor(event->position());
    if (!Reports(event->position())) return;
    const QPointF units = ToSurfaceUnits(event->position());
    emit MouseMove(static_cast<float>(units.x()), static_cast<float>(units.y()));
}

void PictureSurface::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool reports = Reports(event->position());
    holding_ = holding_ && event->buttons() != Qt::NoButton;
    ShowCursorFor(event->position());
    if (reports) emit MouseUp();
}

void PictureSurface::enterEvent(QEnterEvent* event) {
    ShowCursorFor(event->position());
    QFrame::enterEvent(event);
}

} // namespace rivuly
