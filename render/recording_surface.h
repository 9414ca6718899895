#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/surface.h"

namespace rivuly {

// One call on a surface, as the recording surface keeps it.
struct Operation {
    enum class Kind { kClear, kDeviceContext, kPenColor, kPenWidth, kMoveTo, kLineTo };

    Kind kind = Kind::kClear;
    std::int64_t value = 0; // pen colour, pen width, or the device context fetched or used
    std::int32_t x = 0;     // kMoveTo, kLineTo
    std::int32_t y = 0;

    friend bool operator==(const Operation&, const Operation&) = default;
};

// A line as the surface drew it: from the current position to the LineTo
// point, with the pen in force at the time.
struct RecordedLine {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::uint32_t color = 0;
    int width = 0;
    DeviceContext dc;

    friend bool operator==(const RecordedLine&, const RecordedLine&) = default;
};

// A surface that keeps its operations in order, for tests and for the trace
// tool. Like any surface its pen carries over from frame to frame; Forget
// drops the record of the past frames and keeps the pen.
class RecordingSurface : public Surface {
public:
    void Clear() override;
    DeviceContext GetDeviceContext() override;
    void SetPenColor(std::uint32_t color) override;
    void SetPenWidth(int width) override;
    void MoveTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;
    void LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;

    const std::vector<Operation>& Operations() const { return operations_; }
    const std::vector<RecordedLine>& Lines() const { return lines_; }
    void Forget();

    // The operations one a line: "clear", "color C" (decimal), "width W",
    // "move X Y", "line X Y". Fetching the device context prints nothing.
    std::string Text() const;

    std::uint32_t PenColor() const { return color_; }
    int PenWidth() const { return width_; }

private:
    std::vector<Operation> operations_;
    std::vector<RecordedLine> lines_;
    std::uint32_t color_ = 0;
    int width_ = kInitialPenWidth;
    std::int32_t x_ = 0; // current position
    std::int32_t y_ = 0;
    std::uint32_t contexts_ = 0; // device contexts handed out so far
};

} // namespace rivuly
