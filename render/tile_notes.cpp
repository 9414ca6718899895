/*
 * Tracks by tile which parts of a picture lines have touched and which a clear has reset, so that
 * later copies can skip the rest. Clear puts the background back on the drawn tiles and moves them
 * to the restored set. Take joins both sets, so a tile erased but not redrawn still counts as
 * changed.
 */
#include "render/tile_notes.h"

#include <cstring>

namespace rivuly {

// Rounds up: 100 x 100 pixels give 7 columns, 13 rows and one word per row.
Tiles::Tiles(PictureSize size, bool all)
    : all(all), size_(size), columns_((size.width + kWidth - 1) / kWidth), rows_((size.height + kHeight - 1) / kHeight),
      words_((columns_ + 63) / 64), bits_(static_cast<std::size_t>(rows_ * words_)) {}

void Tiles::AddAll(const Tiles& other) {
    all = all || other.all;
    for (std::size_t word = 0; word < bits_.size(); ++word) bits_[word] |= other.bits_[word];
}

void Tiles::Empty() {
    all = false;
    std::fill(bits_.begin(), bits_.end(), 0);
}

// `restored_` starts as the whole picture, so the first Take reports everything.
TileNotes::TileNotes(PictureSize size) : drawn(size), size_(size), restored_(size, true), changes_(size) {}

void TileNotes::Clear(std::uint32_t* pixels, const std::uint32_t* background) {
    if (drawn.all) {
        CopyPicture(pixels, background, size_);
        restored_.all = true;
    } else {
        const std::size_t stride = static_cast<std::size_t>(size_.width);
        drawn.ForEachStretch([pixels, background, stride](int left, int top, int width, int height) {
            const std::size_t bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(width);
            for (int row = top; row < top + height; ++row) {
                const std::size_t at = stride * static_cast<std::size_t>(row) + static_cast<std::size_t>(left);
                std::memcpy(pixels + at, background + at, bytes);
            }
        });
        // Added, not assigned: several clears may pass before a Take.
        restored_.AddAll(drawn);
    }
    drawn.Empty();
}

const Tiles& TileNotes::Take() {
    // A whole copy of the background, or lines kept for the end of the frame
    // or walked on the workers, with no note of where they go: all.
    changes_.Empty();
    changes_.AddAll(drawn);
    changes_.AddAll(restored_);
    // `drawn` stays, as the next Clear needs it.
    restored_.Empty();
    return changes_;
}

void CopyPicture(std::uint32_t* to, const std::uint32_t* from, PictureSize size) {
    const std::size_t pixels = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    std::memcpy(to, from, sizeof(std::uint32_t) * pixels);
}

} // namespace rivuly
