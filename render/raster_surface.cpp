// oneTBB before Qt: Qt defines `emit` as a macro, and oneTBB uses the word.
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "render/raster_surface.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace rivuly {
namespace {

// Fewer lines than this are not worth a run of their own.
constexpr std::size_t kLeastRun = 4096;

} // namespace

RasterSurface::RasterSurface(const QImage& background) : background_(kSize, kSize, QImage::Format_RGB32) {
    background_.fill(kBackgroundColor);
    if (!background.isNull()) {
        QPainter painter(&background_);
        painter.drawImage(0, 0, background);
    }
    image_ = background_.copy();
}

void RasterSurface::Clear() {
    // The lines before are dropped undrawn. A frame after a large one is
    // kept for Finish, which also makes the copy of the background.
    lines_.clear();
    drawNow_ = linesSinceClear_ < sharing_.threadsFrom;
    linesSinceClear_ = 0;
    if (drawNow_) {
        CopyBackground(reinterpret_cast<std::uint32_t*>(image_.bits()), 0, kSize - 1);
        cleared_ = false;
    } else {
        cleared_ = true;
    }
}

void RasterSurface::CopyBackground(std::uint32_t* pixels, int top, int bottom) const {
    std::memcpy(pixels + std::size_t{kSize} * static_cast<std::size_t>(top), background_.constScanLine(top),
                sizeof(QRgb) * kSize * static_cast<std::size_t>(bottom - top + 1));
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
    // Only a line that reaches a row of the image is drawn or kept.
    const std::int64_t reach = width_ <= 1 ? 0 : width_;
    if (std::int64_t{std::max(y_, y)} + reach >= 0 && std::int64_t{std::min(y_, y)} - reach < kSize) {
        const Line line{{x_, y_, x, y, width_}, color_};
        if (drawNow_) {
            // bits() each time: a copy of the surface shares the image until one of them draws.
            FillSegment(line.segment, line.color,
                        {reinterpret_cast<std::uint32_t*>(image_.bits()), kSize, kSize, 0, kSize - 1});
        } else {
            lines_.push_back(line);
        }
        ++linesSinceClear_;
    }
    x_ = x;
    y_ = y;
}

void RasterSurface::Finish() {
    if (!cleared_ && lines_.empty()) return;
    // Fetched here, on this thread, so that the image is detached before the
    // runs share its pixels. Its rows follow each other with no gap.
    auto* pixels = reinterpret_cast<std::uint32_t*>(image_.bits());
    DrawInRuns(pixels);
    cleared_ = false;
    lines_.clear();
}

void RasterSurface::DrawRun(std::size_t begin, std::size_t end, std::uint32_t* pixels, Span* spans) {
    const RowBand rows{pixels, kSize, kSize, 0, kSize - 1};
    for (std::size_t i = begin; i < end; ++i) {
        const Line& line = lines_[i];
        FillSegment(line.segment, line.color, rows);
        if (spans == nullptr) continue;
        // The box the pen can reach, cut to the image, widens the spans of
        // the bands it crosses.
        const Segment& s = line.segment;
        const std::int64_t reach = s.width <= 1 ? 0 : s.width;
        const auto cut = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, kSize - 1)); };
        const int top = cut(std::int64_t{std::min(s.y0, s.y1)} - reach);
        const int bottom = cut(std::int64_t{std::max(s.y0, s.y1)} + reach);
        const auto left = static_cast<std::int16_t>(cut(std::int64_t{std::min(s.x0, s.x1)} - reach));
        const auto right = static_cast<std::int16_t>(cut(std::int64_t{std::max(s.x0, s.x1)} + reach));
        for (int band = top / kBandRows; band <= bottom / kBandRows; ++band) {
            Span& span = spans[band];
            span.left = std::min(span.left, left);
            span.right = std::max(span.right, right);
        }
    }
}

void RasterSurface::DrawInRuns(std::uint32_t* pixels) {
    const std::size_t lines = lines_.size();
    const auto most = static_cast<std::size_t>(
        std::clamp(std::min(sharing_.runs, tbb::this_task_arena::max_concurrency()), 1, 64));
    const std::size_t runs = std::clamp<std::size_t>(lines / kLeastRun, 1, most);
    if (runs == 1) {
        if (cleared_) CopyBackground(pixels, 0, kSize - 1);
        DrawRun(0, lines, pixels, nullptr);
        return;
    }
    if (layers_.size() < runs - 1) {
        layers_.resize(runs - 1);
        for (Layer& layer : layers_) layer.pixels.resize(std::size_t{kSize} * kSize);
    }
    // The first run goes straight onto the image, each other into its layer.
    tbb::parallel_for(std::size_t{0}, runs, [&](std::size_t run) {
        const std::size_t begin = lines * run / runs;
        const std::size_t end = lines * (run + 1) / runs;
        if (run == 0) {
            if (cleared_) CopyBackground(pixels, 0, kSize - 1);
            DrawRun(begin, end, pixels, nullptr);
        } else {
            Layer& layer = layers_[run - 1];
            std::fill(std::begin(layer.spans), std::end(layer.spans), Span{});
            DrawRun(begin, end, layer.pixels.data(), layer.spans);
        }
    });
    // Band by band, the layers go onto the image in their order, a later one
    // over an earlier one, and are left empty for the next frame.
    tbb::parallel_for(0, kBands, [&](int band) {
        const int top = band * kBandRows;
        const int bottom = std::min(top + kBandRows, kSize) - 1;
        for (std::size_t run = 1; run < runs; ++run) {
            Layer& layer = layers_[run - 1];
            const Span span = layer.spans[band];
            for (int row = top; row <= bottom && span.left <= span.right; ++row) {
                const std::size_t at = std::size_t{kSize} * static_cast<std::size_t>(row);
                std::uint32_t* colors = layer.pixels.data() + at;
                std::uint32_t* out = pixels + at;
                for (int column = span.left; column <= span.right; ++column) {
                    const std::uint32_t color = colors[column];
                    out[column] = color != 0 ? color : out[column];
                    colors[column] = 0;
                }
            }
        }
    });
}

} // namespace rivuly
