#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>

#include "model/swarm.h"
#include "render/canvas_surface.h"
#include "render/line_canvas.h"
#include "render/picture_size.h"
#include "render/pixel_map.h"
#include "render/tile_notes.h"

namespace rivuly::saver {

// Memory for a picture's pixels that another reader shares (the X server,
// by shared memory): the picture draws in what the store lends it for its
// size, and waits before each change of its pixels until the reader is
// done with them.
class PixelStore {
public:
    /// Memory for `width` x `height` pixels, rows one after the other, held
    /// until the next call; null where the store has none to lend, and the
    /// picture keeps pixels of its own. What it lent before is gone.
    virtual std::uint32_t* Lend(int width, int height) = 0;
    /// Returns once the reader reads the lent pixels no more.
    virtual void Settle() = 0;

protected:
    ~PixelStore() = default;
};

// The saver's picture: the whole window's pixels, the water photograph over
// all of them, and the swarm's frame drawn at the window's own pixels on a
// line canvas of the window's size (line_canvas.h: the rule, and a large
// frame shared out over the cores). The window's 621 x 621 picture lies on
// the shorter side, centred, and everything in it grows with it (the map,
// pixel_map.h), so at 621 x 621 the picture is the window's own, pixel for
// pixel.
class WindowPicture {
public:
    // `photo` is the water; the background colour shows where it does not
    // reach. With a `store`, the pixels are in what it lends, for as long as
    // the picture lives.
    explicit WindowPicture(QImage photo, int width = kWindowPicture.width, int height = kWindowPicture.height,
                           PixelStore* store = nullptr);
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    /// A new size: the water scaled afresh, no line drawn, and the pen as a
    /// new surface's. /* width, height >= 1 */
    void Resize(int width, int height);

    /// A frame of the swarm (Draw, by Map()), finished.
    void Draw(const Swarm& swarm, bool threeD);

    /// The window's pixels, format RGB32.
    const QImage& Image() const { return image_; }
    const PixelMap& Map() const { return map_; }
    /// The tiles that may differ from what they were at the last call
    /// (after a resize, all of them).
    const Tiles& TakeChanges() { return surface_->TakeChangedTiles(); }
    /// The same, as one rectangle around them all.
    QRect TakeChangedRect() { return Around(TakeChanges()); }
    /// One rectangle around `tiles`, tiles of this picture.
    QRect Around(const Tiles& tiles) const;
    void SetSharing(LineCanvas::Sharing sharing) { surface_->SetSharing(sharing); }

private:
    PixelStore* store_;
    QImage photo_;
    QImage background_;
    QImage image_;
    std::unique_ptr<CanvasSurface> surface_; // over the pixels of the two images
    PixelMap map_;
};

} // namespace rivuly::saver
