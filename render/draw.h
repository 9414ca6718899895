#pragma once

#include "model/swarm.h"
#include "render/pixel_map.h"
#include "render/surface.h"

namespace rivuly {

class CanvasSurface;

// One frame of every tail: clears the surface, then with `threeD` draws the
// black shadow pass, the coloured main pass, and with `threeD` the black
// centre-line pass, its points and pen widths by `map` (the window's
// picture unless told). Reads Count, Tail and each swimmer's color; writes
// none.
/* swarm.Tail() and swarm.Swimmers() are sized for swarm.Count() swimmers */
void Draw(const Swarm& swarm, bool threeD, Surface& surface, const PixelMap& map = {});
// The same on a surface with a canvas of its own: a frame as large as the
// canvas shares out is walked in chunks of swimmers on the canvas's
// workers, and leaves the surface as the operations would.
/* as Draw */
void Draw(const Swarm& swarm, bool threeD, CanvasSurface& surface, const PixelMap& map = {});

// The same frame by the plain walk, segment by segment, each end mapped on its
// own: the reference Draw is tested against, operation for operation.
/* as Draw */
void DrawPlain(const Swarm& swarm, bool threeD, Surface& surface, const PixelMap& map = {});

} // namespace rivuly
