#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QFontMetrics;
class QWidget;

namespace rivuly {

// The controls' tooltips: wrapped into lines, so that a tip with its frame
// stays within about 400 px, and placed beside what they explain, never
// over it.
inline constexpr int kTipTextWidth = 380;
inline constexpr int kTipGap = 4; // between a tip and what it explains

// `text` broken at its spaces into lines of at most `width` pixels in
// `metrics`; a word wider than that keeps a line of its own.
QString WrapTip(const QString& text, const QFontMetrics& metrics, int width);

// `text` as a tip shows it: wrapped to kTipTextWidth in the tooltip font.
QString TipLines(const QString& text);

// The top-left corner of a tip of `size` beside `explained`, on `screen`
// (both in global coordinates): to the right of it, else to its left, both
// level with its top; else below it, else above it. Where none of these fits
// the screen, below it, held on the screen.
QPoint PlaceTip(const QRect& explained, QSize size, const QRect& screen);

// Shows `text` as the tooltip of `widget`, wrapped and placed beside
// `explained` (global coordinates), until the pointer leaves the widget.
void ShowTip(QWidget* widget, const QString& text, const QRect& explained);

} // namespace rivuly
