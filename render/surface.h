#pragma once

#include <cstdint>

namespace rivuly {

// What a surface hands out for one frame's line operations. Only the surface
// that gave it knows what it stands for.
struct DeviceContext {
    std::uint32_t id = 0;
    friend bool operator==(DeviceContext, DeviceContext) = default;
};

// The picture surface the tails are drawn on, by primitives only. The pen
// (colour and width) belongs to the surface and keeps its values between
// operations and from one frame to the next; a new surface starts with
// width 2.
class Surface {
public:
    static constexpr int kInitialPenWidth = 2;

    virtual ~Surface() = default;

    /// Removes every line drawn before; only the background shows.
    virtual void Clear() = 0;
    /// The target of the line operations of one frame, fetched right after Clear.
    virtual DeviceContext GetDeviceContext() = 0;
    /// Every line drawn afterwards has this colour, 0x00BBGGRR (0 is black).
    virtual void SetPenColor(std::uint32_t color) = 0;
    /// Every line drawn afterwards is this many pixels wide. /* width >= 1 */
    virtual void SetPenWidth(int width) = 0;
    /// Makes pixel (x, y) the current position.
    virtual void MoveTo(DeviceContext dc, std::int32_t x, std::int32_t y) = 0;
    /// Draws a solid line in the pen from the current position to (x, y), which becomes current.
    virtual void LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) = 0;
};

} // namespace rivuly
