/*
 * Has the canvas draw a frame in parts, then carries its final pen and position into later lines.
 */
#include "render/canvas_surface.h"

namespace rivuly {

void CanvasSurface::DrawParts(std::size_t room, std::size_t count, std::size_t partRoom, Frame& frame) {
    canvas_.DrawParts(room, count, partRoom, frame);
    const PenLeft left = frame.Left();
    if (left.pen) {
        // Converts the colour to the canvas's pixel order: 0x000000ff is kept as 0xffff0000.
        SetPenColor(left.color);
        width_ = left.width;
    }
    if (left.moved) {
        x_ = left.x;
        y_ = left.y;
    }
}

} // namespace rivuly
