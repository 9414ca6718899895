/*
 * Builds a surface's starting pixels by filling an opaque image with pale green, then painting the
 * picture unscaled from the top-left corner.
 */
#include "render/qt/background.h"

#include <QPainter>

namespace rivuly {

QImage Background(const QImage& picture, PictureSize size) {
    QImage background(size.width, size.height, QImage::Format_RGB32);
    background.fill(kPaleGreen);
    if (!picture.isNull()) {
        QPainter painter(&background);
        painter.drawImage(0, 0, picture);
    }
    return background;
}

} // namespace rivuly
