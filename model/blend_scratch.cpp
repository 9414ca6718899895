#include "blend_scratch.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "common/tsan_edges.h"

namespace rivuly {

namespace {

// The hand-overs to the workers and back, for ThreadSanitizer (tsan_edges.h).
TsanEdges edges;

// Over threads, the swimmers are copied in at most kFillParts parts of at
// least kFillPartAtLeast each.
constexpr std::size_t kFillParts = 32;
constexpr std::size_t kFillPartAtLeast = 1024;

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
BlendColumns LayOut(std::vector<double>& values, std::size_t count) {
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
                         .kind = {}};
    for (double* a : std::array<double*, kArrays>{Writable(c.ox), Writable(c.oy), Writable(c.vx), Writable(c.vy),
                                                  Writable(c.x), Writable(c.y), Writable(c.wsum), c.sx, c.sy,
                                                  c.swsum}) {
        std::fill(a + count, a + count + kPadding, 0.0);
    }
    return c;
}

// What the class of a swarm depends on, gathered over its swimmers part by
// part; the parts joined in any order give the same class.
struct Survey {
    bool finite = true;
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    // For the tame test: whether every start of a sum is +0 or at least
    // 2^-103, the largest start and velocity, the smallest velocity not 0.
    bool starts = true;
    double start = 0, fastest = 0, slowest = HUGE_VAL;

    void Take(const Swimmer& s) {
        const auto startsWell = [](float v) {
            return v == 0 ? !std::signbit(v) : std::fabs(v) >= 0x1p-103f;
        };
        const auto velocity = [&](float v) {
            const double speed = std::fabs(static_cast<double>(v));
            fastest = std::max(fastest, speed);
            if (speed != 0) slowest = std::min(slowest, speed);
        };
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

    // In another order an end of the box may come out as the other zero,
    // which the class cannot tell: it takes only the box's squared sides.
    void Join(const Survey& other) {
        finite = finite && other.finite;
        left = std::min(left, other.left);
        right = std::max(right, other.right);
        top = std::min(top, other.top);
        bottom = std::max(bottom, other.bottom);
        starts = starts && other.starts;
        start = std::max(start, other.start);
        fastest = std::max(fastest, other.fastest);
        slowest = std::min(slowest, other.slowest);
    }
};

BlendClass Classify(const Survey& v, std::size_t count) {
    // Every rounding of the pass is monotonic, so no distance is longer than
    // the diagonal of the box around all swimmers, computed the same way.
    const double width = v.right - v.left, height = v.bottom - v.top;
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
    const bool tame = v.finite && diagonal <= 0x1p20 && v.starts && lightest >= 0x1p-73 &&
                      (v.slowest == HUGE_VAL || v.slowest * lightest >= 0x1p-72) &&
                      v.start + static_cast<double>(count) * v.fastest <= 0x1p100;
    return {v.finite, far, tame};
}

// The fields the pass reads of swimmers begin .. end - 1, and the starts of
// their sums; returns their survey.
Survey CopyFields(std::span<const Swimmer> swimmers, const BlendColumns& c, std::size_t begin, std::size_t end) {
    double* const ox = Writable(c.ox);
    double* const oy = Writable(c.oy);
    double* const vx = Writable(c.vx);
    double* const vy = Writable(c.vy);
    double* const x = Writable(c.x);
    double* const y = Writable(c.y);
    double* const wsum = Writable(c.wsum);
    Survey survey;
    for (std::size_t i = begin; i < end; ++i) {
        const Swimmer& s = swimmers[i];
        survey.Take(s);
        ox[i] = s.ox;
        oy[i] = s.oy;
        vx[i] = s.vx;
        vy[i] = s.vy;
        x[i] = c.sx[i] = s.x;
        y[i] = c.sy[i] = s.y;
        wsum[i] = c.swsum[i] = s.wsum;
    }
    return survey;
}

template <class T>
std::span<T> Room(std::vector<T>& room, std::size_t size) {
    if (room.size() < size) room.resize(size);
    return {room.data(), size};
}

} // namespace

BlendClass ClassifyForBlend(std::span<const Swimmer> swimmers) {
    Survey survey;
    for (const Swimmer& s : swimmers) survey.Take(s);
    return Classify(survey, swimmers.size());
}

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

BlendColumns BlendScratch::Fill(std::span<const Swimmer> swimmers, bool overThreads) {
    const std::size_t n = swimmers.size();
    Reserve(n);
    BlendColumns c = LayOut(values_, n);
    Survey survey;
    if (!overThreads) {
        survey = CopyFields(swimmers, c, 0, n);
    } else {
        const std::size_t size = std::max(kFillPartAtLeast, (n + kFillParts - 1) / kFillParts);
        const std::size_t parts = (n + size - 1) / size;
        std::array<Survey, kFillParts> surveys;
        HandOut(edges);
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, parts, 1),
                          Handed<edges>([&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t k = range.begin(); k < range.end(); ++k) {
                                  surveys[k] = CopyFields(swimmers, c, k * size, std::min(n, (k + 1) * size));
                              }
                          }),
                          tbb::simple_partitioner());
        TakeBack(edges);
        for (std::size_t k = 0; k < parts; ++k) survey.Join(surveys[k]);
    }
    c.kind = Classify(survey, n);
    return c;
}

} // namespace rivuly
