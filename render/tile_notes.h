#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/line_raster.h"
#include "render/picture_size.h"

namespace rivuly {

// The box of the pixels a line can cover, cut to a picture: half the pen's
// width around the ends (the rule, Covers, reaches no further), none for a
// plain line. Rows top to bottom, columns left to right. Inlined where it
// is used: a call per line is a good part of a short line's cost.
struct PenBox {
    int top, bottom, left, right;
};
[[gnu::always_inline]] inline PenBox PenBoxOf(const Segment& s, PictureSize size) {
    const std::int64_t reach = std::max(s.width, 1) / 2;
    const auto cut = [](std::int64_t v, int end) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, end - 1)); };
    return {cut(std::int64_t{std::min(s.y0, s.y1)} - reach, size.height),
            cut(std::int64_t{std::max(s.y0, s.y1)} + reach, size.height),
            cut(std::int64_t{std::min(s.x0, s.x1)} - reach, size.width),
            cut(std::int64_t{std::max(s.x0, s.x1)} + reach, size.width)};
}

// A set of a picture's tiles, kWidth x kHeight pixels each (the last row and
// column of tiles cut to the picture). With `all`, the whole picture,
// whatever the set holds.
class Tiles {
public:
    static constexpr int kWidth = 16; // a cache line's worth of pixels
    static constexpr int kHeight = 8;

    bool all = false;

    Tiles() = default;
    // None of them, or with `all` the whole picture.
    explicit Tiles(PictureSize size, bool all = false);

    /// Adds tile rows `top` to `bottom` of tile columns `left` to `right`.
    /* 0 <= top <= bottom < the tile rows, 0 <= left <= right < the tile columns */
    [[gnu::always_inline]] void Add(unsigned top, unsigned bottom, unsigned left, unsigned right) {
        const unsigned first = left / 64;
        const unsigned last = right / 64;
        const auto stride = static_cast<std::size_t>(words_);
        std::uint64_t* bits = bits_.data() + top * stride + first;
        if (first == last) { // most of a frame's lines: bits `left` to `right` of one word
            const std::uint64_t tiles = (~std::uint64_t{0} >> (63 - right % 64)) & (~std::uint64_t{0} << left % 64);
            for (unsigned row = top; row <= bottom; ++row, bits += stride) *bits |= tiles;
            return;
        }
        for (unsigned row = top; row <= bottom; ++row, bits += stride) {
            bits[0] |= ~std::uint64_t{0} << left % 64;
            for (unsigned word = 1; word < last - first; ++word) bits[word] = ~std::uint64_t{0};
            bits[last - first] |= ~std::uint64_t{0} >> (63 - right % 64);
        }
    }
    /// Adds every tile of `other`, a set of the same picture's.
    void AddAll(const Tiles& other);
    /// Takes every tile out, and `all`.
    void Empty();

    // Calls f(left, top, width, height) for each stretch of tiles side by
    // side in a tile row, in pixels, tile row after tile row from the top,
    // left to right in each. /* !all */
    template <class F>
    void ForEachStretch(F f) const {
        for (int row = 0; row < rows_; ++row) {
            const int top = row * kHeight;
            const int height = std::min(top + kHeight, size_.height) - top;
            for (int first = NextTile(row, 0, true); first < columns_;) {
                const int end = NextTile(row, first, false);
                const int left = first * kWidth;
                f(left, top, std::min(end * kWidth, size_.width) - left, height);
                first = NextTile(row, end, true);
            }
        }
    }

private:
    // The first tile column from `from` on in tile row `row` that is in the
    // set (`in`) or not; the tile columns if there is none.
    int NextTile(int row, int from, bool in) const {
        for (int word = from / 64; word < words_; ++word) {
            std::uint64_t bits = bits_[static_cast<std::size_t>(row * words_ + word)];
            if (!in) bits = ~bits;
            if (word == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
            if (bits != 0) return std::min(word * 64 + std::countr_zero(bits), columns_);
        }
        return columns_;
    }

    PictureSize size_;
    int columns_ = 0;
    int rows_ = 0;
    int words_ = 0; // a tile row's words, a bit a tile column
    std::vector<std::uint64_t> bits_;
};

// What a canvas notes of its tiles: those drawn on since the last clear by
// lines drawn as they come, all the picture differs from the background in
// unless `drawn.all` (a kept or walked frame may draw anywhere, and the
// clear after it copies the whole background); and those that clears since
// the last Take put the background back on (all: one of them copied the
// whole of it).
class TileNotes {
public:
    explicit TileNotes(PictureSize size);

    Tiles drawn;

    /// The tiles a line drawn as it comes may reach. Inlined where it is
    /// used, like the pen's box.
    [[gnu::always_inline]] void Mark(const Segment& s) {
        const PenBox box = PenBoxOf(s, size_);
        // The box lies within the picture: unsigned, its tiles are plain shifts.
        drawn.Add(static_cast<unsigned>(box.top) / Tiles::kHeight, static_cast<unsigned>(box.bottom) / Tiles::kHeight,
                  static_cast<unsigned>(box.left) / Tiles::kWidth, static_cast<unsigned>(box.right) / Tiles::kWidth);
    }

    /// The clear of a frame drawn as it comes: only the tiles the lines
    /// reached get the background back, when they are known; else the whole
    /// of it. `pixels` and `background` are pictures of the notes' size.
    void Clear(std::uint32_t* pixels, const std::uint32_t* background);

    /// The tiles that may differ from what they were at the last Take.
    const Tiles& Take();

private:
    PictureSize size_;
    Tiles restored_;
    Tiles changes_; // what Take hands out
};

// Copies the whole of a picture of `size`.
void CopyPicture(std::uint32_t* to, const std::uint32_t* from, PictureSize size);

} // namespace rivuly
