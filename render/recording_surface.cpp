/*
 * Logs each call on the surface in order, and keeps beside the log a list of finished lines. Pen
 * and position setters update the state that LineTo reads, so each recorded line stands alone,
 * with both ends, colour, width and handle.
 */
#include "render/recording_surface.h"

namespace rivuly {

void RecordingSurface::Clear() {
    operations_.push_back({Operation::Kind::kClear});
}

// Counting up before use makes the first handle 1, unlike a default DeviceContext's 0.
DeviceContext RecordingSurface::GetDeviceContext() {
    // Every fetch gets a handle of its own, so a test can tell which frame's
    // handle a line was drawn with.
    const DeviceContext dc{++contexts_};
    operations_.push_back({Operation::Kind::kDeviceContext, dc.id});
    return dc;
}

void RecordingSurface::SetPenColor(std::uint32_t color) {
    color_ = color;
    operations_.push_back({Operation::Kind::kPenColor, color});
}

void RecordingSurface::SetPenWidth(int width) {
    width_ = width;
    operations_.push_back({Operation::Kind::kPenWidth, width});
}

void RecordingSurface::MoveTo(DeviceContext dc, std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
    operations_.push_back({Operation::Kind::kMoveTo, dc.id, x, y});
}

void RecordingSurface::LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) {
    // Recorded before the position moves on: after MoveTo (1, 2), LineTo (5, 6) keeps (1, 2) to
    // (5, 6), and the next line starts at (5, 6).
    lines_.push_back({x_, y_, x, y, color_, width_, dc});
    x_ = x;
    y_ = y;
    operations_.push_back({Operation::Kind::kLineTo, dc.id, x, y});
}

// The current position and handle count also survive, so a LineTo straight afterwards continues
// from the last point.
void RecordingSurface::Forget() {
    operations_.clear();
    lines_.clear();
}

// Recordings that differ only in their handles give equal text.
std::string RecordingSurface::Text() const {
    std::string out;
    for (const Operation& op : operations_) {
        switch (op.kind) {
        case Operation::Kind::kClear: out += "clear\n"; break;
        case Operation::Kind::kDeviceContext: break;
        case Operation::Kind::kPenColor: out += "color " + std::to_string(op.value) + '\n'; break;
        case Operation::Kind::kPenWidth: out += "width " + std::to_string(op.value) + '\n'; break;
        case Operation::Kind::kMoveTo:
            out += "move " + std::to_string(op.x) + ' ' + std::to_string(op.y) + '\n';
            break;
        case Operation::Kind::kLineTo:
            out += "line " + std::to_string(op.x) + ' ' + std::to_string(op.y) + '\n';
            break;
        }
    }
    return out;
}

} // namespace rivuly
