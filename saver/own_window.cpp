/*
 * Paints the exposed parts of a picture kept elsewhere and reports each new size through Resized,
 * so that the picture's owner can follow the window.
 */
#include "saver/own_window.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>

namespace rivuly::saver {

OwnWindow::OwnWindow(const QImage& picture) : picture_(picture) {
    setTitle(QStringLiteral("Ривулы"));
    resize(800, 600);
}

void OwnWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The same rectangle serves as target and source, so pixels go over unscaled; this relies on
    // the picture having the window's size.
    for (const QRect& rect : event->region()) painter.drawImage(rect, picture_, rect);
}

void OwnWindow::resizeEvent(QResizeEvent*) {
    if (Resized) Resized(size());
}

void OwnWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) close();
    else if (event->key() == Qt::Key_F11) ToggleFullScreen();
    else QRasterWindow::keyPressEvent(event);
}

void OwnWindow::mouseDoubleClickEvent(QMouseEvent*) { ToggleFullScreen(); }

void OwnWindow::ToggleFullScreen() {
    if (windowStates() & Qt::WindowFullScreen) showNormal();
    else showFullScreen();
}

} // namespace rivuly::saver
