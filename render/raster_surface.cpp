// oneTBB before Qt: Qt defines `emit` as a macro, and oneTBB uses the word.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include "render/raster_surface.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace rivuly {

RasterSurface::RasterSurface(const QImage& background)
    : background_(kSize, kSize, QImage::Format_RGB32),
      rowLoad_(kSize + 1),
      bandOfRow_(kSize),
      bandTop_{0, kSize},
      bands_(1) {
    background_.fill(kBackgroundColor);
    if (!background.isNull()) {
        QPainter painter(&background_);
        painter.drawImage(0, 0, background);
    }
    image_ = background_.copy();
}

void RasterSurface::Clear() {
    // The lines before are dropped undrawn; the copy of the background waits
    // for Finish, which makes it band by band.
    DropLines();
    linesBefore_ = linesSinceClear_;
    linesSinceClear_ = 0;
    CutIntoBands();
    if (drawNow_) {
        std::memcpy(image_.bits(), background_.constBits(), static_cast<std::size_t>(image_.sizeInBytes()));
        cleared_ = false;
    } else {
        cleared_ = true;
    }
}

void RasterSurface::CutIntoBands() {
    // Lines per row in the frame before, and in all its rows.
    std::int64_t total = 0;
    std::int64_t crowded = 0; // lines through the most crowded row
    for (int row = 0; row < kSize; ++row) {
        if (row > 0) rowLoad_[row] += rowLoad_[row - 1];
        total += rowLoad_[row];
        crowded = std::max(crowded, rowLoad_[row]);
    }
    // Bands pay where the lines spread over many rows. Where most of them
    // cross the same few rows (a swarm just built, still bunched at its
    // homes), every band would go through nearly every line: the frame stays
    // one band, which Finish cuts into layers by the order of its lines if
    // it is large.
    const bool spread = crowded * banding_.bands <= static_cast<std::int64_t>(linesBefore_) * banding_.crowding;
    const bool large = linesBefore_ >= banding_.threadsFrom;
    const std::size_t most = large && spread ? static_cast<std::size_t>(std::clamp(banding_.bands, 1, kSize)) : 1;
    // A small frame is drawn line by line as it comes: on one thread, the
    // end of the frame has nothing to add, and a line is drawn while its
    // numbers are at hand.
    drawNow_ = !large;
    // A band ends where the rows so far reach its share of the total; a
    // frame with nothing in it is cut by rows alone.
    bandTop_.assign(1, 0);
    std::int64_t sum = 0;
    for (int row = 0; row < kSize; ++row) {
        bandOfRow_[row] = static_cast<std::uint16_t>(bandTop_.size() - 1);
        sum += total > 0 ? rowLoad_[row] : 1;
        const std::size_t band = bandTop_.size();
        const std::int64_t share = (total > 0 ? total : kSize) * static_cast<std::int64_t>(band) /
                                   static_cast<std::int64_t>(most);
        if (band < most && sum >= share && row + 1 < kSize) bandTop_.push_back(row + 1);
    }
    bandTop_.push_back(kSize);
    if (bands_.size() < bandTop_.size() - 1) bands_.resize(bandTop_.size() - 1);
    std::fill(rowLoad_.begin(), rowLoad_.end(), 0);
}

void RasterSurface::SetPenColor(std::uint32_t color) {
    color_ = qRgb(static_cast<int>(color & 0xff), static_cast<int>((color >> 8) & 0xff),
                  static_cast<int>((color >> 16) & 0xff));
}

void RasterSurface::MoveTo(DeviceContext, std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
}

void RasterSurface::LineTo(DeviceContext, std::int32_t x, std::int32_t y) {
    // Kept in the band of every row the pen can reach.
    const std::int64_t reach = width_ <= 1 ? 0 : width_;
    const std::int64_t top = std::max<std::int64_t>(std::int64_t{std::min(y_, y)} - reach, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{std::max(y_, y)} + reach, kSize - 1);
    if (top <= bottom) {
        const Line line{{x_, y_, x, y, width_}, color_};
        if (drawNow_) {
            // bits() each time: a copy of the surface shares the image until one of them draws.
            FillSegment(line.segment, line.color,
                        {reinterpret_cast<std::uint32_t*>(image_.bits()), kSize, kSize, 0, kSize - 1});
        } else {
            const std::size_t last = bandOfRow_[static_cast<std::size_t>(bottom)];
            for (std::size_t band = bandOfRow_[static_cast<std::size_t>(top)]; band <= last; ++band)
                bands_[band].push_back(line);
            ++lines_;
        }
        ++rowLoad_[static_cast<std::size_t>(top)];
        --rowLoad_[static_cast<std::size_t>(bottom + 1)];
        ++linesSinceClear_;
    }
    x_ = x;
    y_ = y;
}

void RasterSurface::DrawBand(std::size_t band, std::uint32_t* pixels) {
    const int top = bandTop_[band];
    const int bottom = bandTop_[band + 1] - 1;
    if (cleared_) {
        std::memcpy(pixels + top * kSize, background_.constScanLine(top),
                    sizeof(QRgb) * kSize * static_cast<std::size_t>(bottom - top + 1));
    }
    const RowBand rows{pixels, kSize, kSize, top, bottom};
    for (const Line& line : bands_[band]) FillSegment(line.segment, line.color, rows);
}

void RasterSurface::Finish() {
    if (!cleared_ && lines_ == 0) return;
    // Fetched here, on this thread, so that the image is detached before the
    // bands share its pixels. Its rows follow each other with no gap.
    auto* pixels = reinterpret_cast<std::uint32_t*>(image_.bits());
    const std::size_t bands = bandTop_.size() - 1;
    if (bands == 1 && lines_ >= banding_.threadsFrom) {
        DrawInLayers(pixels);
    } else if (bands > 1) {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, bands, 1),
            [this, pixels](const tbb::blocked_range<std::size_t>& range) {
                for (std::size_t band = range.begin(); band != range.end(); ++band) DrawBand(band, pixels);
            },
            tbb::simple_partitioner());
    } else {
        DrawBand(0, pixels);
    }
    cleared_ = false;
    DropLines();
}

void RasterSurface::DrawInLayers(std::uint32_t* pixels) {
    constexpr std::size_t kLayerPixels = std::size_t{kSize} * kSize;
    constexpr std::size_t kLeastRun = 4096; // lines; fewer are not worth a layer
    if (layers_.empty()) {
        const auto most = static_cast<std::size_t>(std::clamp(tbb::this_task_arena::max_concurrency(), 1, 16));
        layers_.assign(most * kLayerPixels, 0);
        boxes_.resize(most);
    }
    const std::vector<Line>& lines = bands_[0];
    const std::size_t layers = std::clamp<std::size_t>((lines.size() + kLeastRun - 1) / kLeastRun, 1, boxes_.size());
    // Each layer draws its run of lines in order, numbering their pixels.
    tbb::parallel_for(std::size_t{0}, layers, [&](std::size_t layer) {
        const std::size_t begin = lines.size() * layer / layers;
        const std::size_t end = lines.size() * (layer + 1) / layers;
        const RowBand rows{layers_.data() + layer * kLayerPixels, kSize, kSize, 0, kSize - 1};
        Box box;
        for (std::size_t i = begin; i < end; ++i) {
            const Segment& s = lines[i].segment;
            FillSegment(s, static_cast<std::uint32_t>(i + 1), rows);
            const std::int64_t reach = s.width <= 1 ? 0 : s.width;
            const auto cut = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, kSize - 1)); };
            box.top = std::min(box.top, cut(std::int64_t{std::min(s.y0, s.y1)} - reach));
            box.bottom = std::max(box.bottom, cut(std::int64_t{std::max(s.y0, s.y1)} + reach));
            box.left = std::min(box.left, cut(std::int64_t{std::min(s.x0, s.x1)} - reach));
            box.right = std::max(box.right, cut(std::int64_t{std::max(s.x0, s.x1)} + reach));
        }
        boxes_[layer] = box;
    });
    // Band by band, the layers go onto the background in their order, a
    // later layer over an earlier one, and are left empty for the next frame.
    constexpr int kRows = 16;
    tbb::parallel_for(0, (kSize + kRows - 1) / kRows, [&](int band) {
        const int top = band * kRows;
        const int bottom = std::min(top + kRows, kSize) - 1;
        if (cleared_) {
            std::memcpy(pixels + top * kSize, background_.constScanLine(top),
                        sizeof(QRgb) * kSize * static_cast<std::size_t>(bottom - top + 1));
        }
        for (std::size_t layer = 0; layer < layers; ++layer) {
            const Box& box = boxes_[layer];
            std::uint32_t* numbers = layers_.data() + layer * kLayerPixels;
            for (int row = std::max(top, box.top); row <= std::min(bottom, box.bottom); ++row) {
                for (int column = box.left; column <= box.right; ++column) {
                    std::uint32_t& number = numbers[row * kSize + column];
                    if (number == 0) continue;
                    pixels[row * kSize + column] = lines[number - 1].color;
                    number = 0;
                }
            }
        }
    });
}

void RasterSurface::DropLines() {
    for (auto& band : bands_) band.clear();
    lines_ = 0;
}

} // namespace rivuly
