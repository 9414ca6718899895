#include "saver/picture.h"

#include <algorithm>
#include <cmath>

#include "render/draw.h"
#include "render/picture_size.h"

namespace rivuly::saver {
namespace {

constexpr int kPicture = kWindowPicture.width;

// The water over a window: the photograph from its top-left corner, as the
// window shows it, scaled by the window's longer side over the picture's,
// so that it fills the window and keeps its shape. Scaled here, bilinearly
// and on the calling thread, rather than by QPainter, whose smooth scaling of
// a large image runs on a thread pool of Qt's own: once per size, this is
// quick enough, and at scale 1 it is the photograph's pixels themselves.
QImage Water(const QImage& photo, int width, int height) {
    QImage water(width, height, QImage::Format_RGB32);
    water.fill(kPaleGreen);
    if (photo.isNull()) return water;
    const QImage source = photo.convertToFormat(QImage::Format_RGB32);
    const double scale = static_cast<double>(std::max(width, height)) / kPicture;
    const int across = std::min(width, static_cast<int>(std::floor(source.width() * scale)));
    const int down = std::min(height, static_cast<int>(std::floor(source.height() * scale)));
    for (int y = 0; y < down; ++y) {
        auto* row = reinterpret_cast<QRgb*>(water.scanLine(y));
        if (scale == 1) {
            std::copy_n(reinterpret_cast<const QRgb*>(source.constScanLine(y)), across, row);
            continue;
        }
        const double sy = std::clamp((y + 0.5) / scale - 0.5, 0.0, source.height() - 1.0);
        const int y0 = static_cast<int>(sy);
        const int y1 = std::min(y0 + 1, source.height() - 1);
        const double fy = sy - y0;
        const auto* top = reinterpret_cast<const QRgb*>(source.constScanLine(y0));
        const auto* bottom = reinterpret_cast<const QRgb*>(source.constScanLine(y1));
        for (int x = 0; x < across; ++x) {
            const double sx = std::clamp((x + 0.5) / scale - 0.5, 0.0, source.width() - 1.0);
            const int x0 = static_cast<int>(sx);
            const int x1 = std::min(x0 + 1, source.width() - 1);
            const double fx = sx - x0;
            const auto mix = [&](int shift) {
                const auto channel = [shift](QRgb pixel) { return static_cast<double>(pixel >> shift & 0xff); };
                const double upper = channel(top[x0]) * (1 - fx) + channel(top[x1]) * fx;
                const double lower = channel(bottom[x0]) * (1 - fx) + channel(bottom[x1]) * fx;
                return static_cast<QRgb>(std::lround(upper * (1 - fy) + lower * fy)) << shift;
            };
            row[x] = 0xff000000u | mix(16) | mix(8) | mix(0);
        }
    }
    return water;
}

} // namespace

WindowPicture::WindowPicture(QImage photo, int width, int height, PixelStore* store)
    : store_(store), photo_(std::move(photo)) {
    Resize(width, height);
}

void WindowPicture::Resize(int width, int height) {
    surface_.reset();
    image_ = QImage();
    background_ = Water(photo_, width, height);
    if (std::uint32_t* lent = store_ ? store_->Lend(width, height) : nullptr) {
        image_ = QImage(reinterpret_cast<uchar*>(lent), width, height, 4 * width, QImage::Format_RGB32);
        CopyPicture(lent, reinterpret_cast<const std::uint32_t*>(background_.constBits()), {width, height});
    } else {
        image_ = background_.copy();
    }
    // RGB32 rows are whole words, so each row follows the last with no gap.
    surface_ = std::make_unique<CanvasSurface>(reinterpret_cast<std::uint32_t*>(image_.bits()),
                                               reinterpret_cast<const std::uint32_t*>(background_.constBits()),
                                               PictureSize{width, height});
    // A kept frame clears and shows the whole picture, which on a screen is
    // many times the window's: frames are kept from as many more lines on.
    LineCanvas::Sharing sharing;
    const double area = static_cast<double>(width) * height / (kPicture * kPicture);
    sharing.threadsFrom = static_cast<std::size_t>(static_cast<double>(sharing.threadsFrom) * std::max(1.0, area));
    surface_->SetSharing(sharing);
    map_ = PixelMap::For({width, height});
    surface_->SetPenWidth(map_.Width(Surface::kInitialPenWidth));
}

void WindowPicture::Draw(const Swarm& swarm, bool threeD) {
    if (store_) store_->Settle();
    rivuly::Draw(swarm, threeD, *surface_, map_);
    surface_->Finish();
}

QRect WindowPicture::Around(const Tiles& tiles) const {
    if (tiles.all) return image_.rect();
    QRect changes;
    tiles.ForEachStretch([&changes](int left, int top, int width, int height) {
        changes |= QRect(left, top, width, height);
    });
    return changes;
}

} // namespace rivuly::saver
