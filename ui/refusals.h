#pragma once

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

// A reading as the messages show it: the shortest decimal that reads back
// as the same double, "." as the decimal mark, or the word for an infinity.
QString ReadingText(double reading);

} // namespace rivuly
