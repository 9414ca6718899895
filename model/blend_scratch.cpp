#include "blend_scratch.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace rivuly {

namespace {

// Padding after the swimmers of each array, so that a group of vectors or a
// block that starts at the last swimmer reads no further than its own array.
constexpr std::size_t kPadding = kBlendBlock;
constexpr std::size_t kArrays = 10;

// Every array starts on a cache line, so that no vector of the pass
// straddles two lines, and the arrays lie kBlendSkew doubles off a multiple
// of 4 KiB from each other.
constexpr std::size_t kLine = 64 / sizeof(double);
constexpr std::size_t kPage = 4096 / sizeof(double);
static_assert(kBlendSkew % kLine == 0 && kPadding % kLine == 0);

std::size_t Stride(std::size_t count) { return (count + kPadding + kPage - 1) / kPage * kPage + kBlendSkew; }

// The scratch's own memory, which BlendColumns shows the kernel as read-only.
double* Writable(const double* array) { return const_cast<double*>(array); }

// The ten arrays of the pass one stride apart, then the tile. The padding
// lanes compute sums nobody stores; they are kept plain zeros.
BlendColumns LayOut(std::vector<double>& values, std::size_t count, BlendClass kind) {
    const std::size_t stride = Stride(count);
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(values.data()) / sizeof(double) % kLine;
    double* next = values.data() + (kLine - misaligned) % kLine;
    const auto array = [&] {
        double* const at = next;
        next += stride;
        return at;
    };
    const BlendColumns c{.ox = array(),
                         .oy = array(),
                         .vx = array(),
                         .vy = array(),
                         .x = array(),
                         .y = array(),
                         .wsum = array(),
                         .sx = array(),
                         .sy = array(),
                         .swsum = array(),
                         .tile = array(),
                         .count = count,
                         .kind = kind};
    for (double* a : std::array<double*, kArrays>{Writable(c.ox), Writable(c.oy), Writable(c.vx), Writable(c.vy),
                                                  Writable(c.x), Writable(c.y), Writable(c.wsum), c.sx, c.sy,
                                                  c.swsum}) {
        std::fill(a + count, a + count + kPadding, 0.0);
    }
    return c;
}

// The fields the pass reads, and the starts of its sums.
void CopyFields(std::span<const Swimmer> swimmers, const BlendColumns& c) {
    double* const ox = Writable(c.ox);
    double* const oy = Writable(c.oy);
    double* const vx = Writable(c.vx);
    double* const vy = Writable(c.vy);
    double* const x = Writable(c.x);
    double* const y = Writable(c.y);
    double* const wsum = Writable(c.wsum);
    for (std::size_t i = 0; i < swimmers.size(); ++i) {
        const Swimmer& s = swimmers[i];
        ox[i] = s.ox;
        oy[i] = s.oy;
        vx[i] = s.vx;
        vy[i] = s.vy;
        x[i] = c.sx[i] = s.x;
        y[i] = c.sy[i] = s.y;
        wsum[i] = c.swsum[i] = s.wsum;
    }
}

} // namespace

BlendClass ClassifyForBlend(std::span<const Swimmer> swimmers) {
    bool finite = true;
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    // For the tame test: whether every start of a sum is +0 or at least
    // 2^-103, the largest start and velocity, the smallest velocity not 0.
    bool starts = true;
    double start = 0, fastest = 0, slowest = HUGE_VAL;
    const auto startsWell = [](float v) {
        return v == 0 ? !std::signbit(v) : std::fabs(v) >= 0x1p-103f;
    };
    const auto velocity = [&](float v) {
        const double speed = std::fabs(static_cast<double>(v));
        fastest = std::max(fastest, speed);
        if (speed != 0) slowest = std::min(slowest, speed);
    };
    for (const Swimmer& s : swimmers) {
        finite = finite && std::isfinite(s.ox) && std::isfinite(s.oy) && std::isfinite(s.vx) && std::isfinite(s.vy) &&
                 std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.wsum);
        left = std::min(left, static_cast<double>(s.ox));
        right = std::max(right, static_cast<double>(s.ox));
        top = std::min(top, static_cast<double>(s.oy));
        bottom = std::max(bottom, static_cast<double>(s.oy));
        starts = starts && startsWell(s.x) && startsWell(s.y) && startsWell(s.wsum);
        start = std::max({start, std::fabs(static_cast<double>(s.x)), std::fabs(static_cast<double>(s.y))});
        velocity(s.vx);
        velocity(s.vy);
    }
    // Every rounding of the pass is monotonic, so no distance is longer than
    // the diagonal of the box around all swimmers, computed the same way.
    const double width = right - left, height = bottom - top;
    const double diagonal = std::sqrt(width * width + height * height);
    const bool far = !(diagonal <= FLT_MAX);
    // Tame: the sums of the pass start at +0 or at a multiple of 2^-126 (a
    // single of at least 2^-103), every weight is at least 2^-73 and every
    // term w * v is 0 or at least 2^-73 (with a factor of two to spare on
    // each bound), so every partial sum is a multiple of 2^-126: 0, or a
    // normal single. No sum comes near the largest single, and none is -0,
    // since a sum only turns -0 from a start of -0.
    const double reach = std::max(diagonal, 1.0) * (1 + 0x1p-20);
    const double lightest = 0.5 / (reach * reach * reach);
    const bool tame = finite && diagonal <= 0x1p20 && starts && lightest >= 0x1p-73 &&
                      (slowest == HUGE_VAL || slowest * lightest >= 0x1p-72) &&
                      start + static_cast<double>(swimmers.size()) * fastest <= 0x1p100;
    return {finite, far, tame};
}

namespace {

template <class T>
std::span<T> Room(std::vector<T>& room, std::size_t size) {
    if (room.size() < size) room.resize(size);
    return {room.data(), size};
}

} // namespace

BlendScheduleRoom BlendScratch::Schedule(std::size_t spans) {
    return {.waiting = Room(waiting_, spans * (spans + 1) / 2),
            .steps = Room(steps_, 2 * spans * kBlendStepStride),
            .ready = Room(ready_, spans)};
}

void BlendScratch::Reserve(std::size_t count) {
    const std::size_t size = kArrays * Stride(count) + kBlendTile + kLine;
    if (values_.size() < size) values_.resize(size);
    Schedule(BlendSpanCount(count, 1));
}

BlendColumns BlendScratch::Fill(std::span<const Swimmer> swimmers) {
    const std::size_t n = swimmers.size();
    Reserve(n);
    const BlendColumns c = LayOut(values_, n, ClassifyForBlend(swimmers));
    CopyFields(swimmers, c);
    return c;
}

} // namespace rivuly
