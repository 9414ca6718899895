#pragma once

#include <QFont>
#include <QString>

namespace rivuly {

// The face of the controls' captions: "MS Sans Serif" where the machine has
// it, else the first of a few common sans-serif interface faces that covers
// Cyrillic (the narrow ones first, nearer its widths), else the system's
// general font.
QString CaptionFamily();

// A caption font: bold, at `points`, in CaptionFamily().
QFont CaptionFont(double points);

// `font` as it is where `caption` fits in `width` pixels, else condensed to
// the widest stretch at which it fits. A `wrapped` caption fits when each of
// its words does; any other when its one line does.
QFont CondensedToFit(const QFont& font, const QString& caption, int width, bool wrapped);

} // namespace rivuly
