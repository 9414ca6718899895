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
// Beside the window, to the right of the controls, a tip covers nothing of
// the window: it narrows to the room there, down to this.
inline constexpr int kNarrowestTipText = 200;
inline constexpr int kTipGap = 4; // between a tip and what it explains

// `text` broken at its spaces into lines of at most `width` pixels in
// `metrics`; a word wider than that keeps a line of its own.
QString WrapTip(const QString& text, const QFontMetrics& metrics, int width);

// How wide the lines of a tip beside `explained` on `screen` may be, for a
// tip whose frame adds `frame` pixels to its lines: kTipTextWidth, or the
// room to the right of `explained` where that is narrower but at least
// kNarrowestTipText.
int TipTextWidth(const QRect& explained, const QRect& screen, int frame);

// The top-left corner of a tip of `size` beside `explained`, on `screen`
// (both in global coordinates): to the right of it, else to its left, both
// level with its top; else below it, else above it. Where none of these fits
// the screen, below it, held on the screen.
QPoint PlaceTip(const QRect& explained, QSize size, const QRect& screen);

// Shows `text` as the tooltip of `widget`, wrapped and placed beside
// `explained` (global coordinates), until the pointer leaves the widget.
void ShowTip(QWidget* widget, const QString& text, const QRect& explained);

// Whether the tip on the screen is the one that ShowTip last showed for
// `widget`.
bool TipShownFor(const QWidget* widget);

// Takes the tip off the screen at once (QToolTip::hideText lets it linger).
void HideTip();

} // namespace rivuly
