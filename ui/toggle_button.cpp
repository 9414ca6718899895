#include "toggle_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace rivuly {

namespace {

constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap;
// The caption may use the face up to this close to the edge: narrow toggles
// have little room for a long caption.
constexpr int kCaptionMargin = 2;

} // namespace

ToggleButton::ToggleButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setCheckable(true);
}

QRect ToggleButton::CaptionRect() const {
    return rect().adjusted(kCaptionMargin, kCaptionMargin, -kCaptionMargin, -kCaptionMargin);
}

QRect ToggleButton::CaptionBounds() const {
    return fontMetrics().boundingRect(CaptionRect(), kCaptionFlags, text());
}

void ToggleButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    // A pressed-in face shows its caption shifted, as the style does for
    // the caption of an ordinary push button.
    QRect caption = CaptionRect();
    if (option.state & (QStyle::State_On | QStyle::State_Sunken)) {
        caption.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                          style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    painter.drawItemText(caption, kCaptionFlags, palette(), isEnabled(), text(), QPalette::ButtonText);
}

} // namespace rivuly
