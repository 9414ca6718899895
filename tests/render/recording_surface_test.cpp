/*
 * Checks that a RecordingSurface keeps drawing calls both as text, one operation a line, and as
 * line records holding endpoints, pen and device context.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/recording_surface.h"

namespace {

using rivuly::RecordedLine;
using rivuly::RecordingSurface;

TEST(RecordingSurfaceTest, PrintsOneOperationALineWithoutTheDeviceContext) {
    RecordingSurface surface;
    surface.Clear();
    const rivuly::DeviceContext dc = surface.GetDeviceContext();
    // Expected in decimal: 0x96 * 65536 + 0x3c * 256 + 0x1e = 9845790.
    surface.SetPenColor(0x00963c1eu);
    surface.SetPenWidth(9);
    surface.MoveTo(dc, -3, 615);
    // The smallest int is written as a subtraction because 2147483648 alone does not fit a 32-bit
    // int.
    surface.LineTo(dc, 2147483647, -2147483647 - 1);
    EXPECT_EQ(surface.Text(), "clear\ncolor 9845790\nwidth 9\nmove -3 615\nline 2147483647 -2147483648\n");
}

TEST(RecordingSurfaceTest, LinesCarryThePenAndTheCurrentPosition) {
    RecordingSurface surface;
    EXPECT_EQ(surface.PenWidth(), 2);
    const rivuly::DeviceContext dc = surface.GetDeviceContext();
    surface.LineTo(dc, 4, 5); // from the starting position, with the fresh pen
    surface.SetPenWidth(7);
    surface.SetPenColor(12);
    surface.LineTo(dc, 6, 7); // on from where the last line ended
    surface.MoveTo(dc, 1, 1);
    // A line of zero length must still be recorded.
    surface.LineTo(dc, 1, 1);
    const std::vector<RecordedLine> expected = {
        {0, 0, 4, 5, 0, 2, dc}, {4, 5, 6, 7, 12, 7, dc}, {1, 1, 1, 1, 12, 7, dc}};
    EXPECT_EQ(surface.Lines(), expected);
    // Forget empties both records but keeps the pen; a context fetched afterwards must differ from
    // the earlier one.
    surface.Forget();
    EXPECT_TRUE(surface.Operations().empty());
    EXPECT_TRUE(surface.Lines().empty());
    EXPECT_EQ(surface.PenWidth(), 7);
    EXPECT_EQ(surface.PenColor(), 12u);
    EXPECT_NE(surface.GetDeviceContext(), dc);
}

} // namespace
