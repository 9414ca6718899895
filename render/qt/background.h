#pragma once

#include <QImage>
#include <QSize>

#include "render/picture_size.h"

namespace rivuly {

// The background of a surface of `size`: the picture's top-left pixels over
// the pale green, which shows where a null or smaller picture leaves it
// bare. Format RGB32.
QImage Background(const QImage& picture, PictureSize size = kWindowPicture);

} // namespace rivuly
