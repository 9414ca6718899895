#pragma once

#include <QPalette>
#include <QString>

#include "model/swarm.h"

namespace rivuly {

// What «Заново» would make of the count field's text now (the model's
// ReadCount), without making anything.
CountReading ReadCount(const QString& text);

// What the window says when it refuses a text: what the text read as, and
// what was needed. In Russian, or in the installed translation.
QString CountRefusal(const QString& text);
QString NoiseRefusal(const QString& text);

// `palette` with the look of a field whose text is refused: a pink ground
// and black text, whatever the palette's own colours, so that the text reads
// as well on a dark palette as on a light one.
QPalette RefusedLook(QPalette palette);

// A reading as the messages show it: the shortest decimal that reads back
// as the same double, "." as the decimal mark, or the word for an infinity.
QString ReadingText(double reading);

} // namespace rivuly
