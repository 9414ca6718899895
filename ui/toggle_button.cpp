#include "toggle_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace rivuly {

namespace {

constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap;

} // namespace

ToggleButton::ToggleButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setCheckable(true);
}

// The caption may use the face up to kCaptionMargin from the edge: narrow
// toggles have little room for a long caption. The room is narrower by the
// sunken shift on the right and at the bottom, so that the caption keeps the
// margin also where a pressed-in face moves it.
QRect ToggleButton::CaptionRect() const {
    return rect().adjusted(kCaptionMargin, kCaptionMargin, -kCaptionMargin - kSunkenShift.x(),
                           -kCaptionMargin - kSunkenShift.y());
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
    const bool pressedIn = option.state & (QStyle::State_On | QStyle::State_Sunken);
    if (pressedIn) {
        // Inside the style's outline: the shadow colour, then the dark one.
        const QRect face = rect();
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawLine(1, 1, face.width() - 3, 1);
        painter.drawLine(1, 1, 1, face.height() - 3);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(2, 2, face.width() - 4, 2);
        painter.drawLine(2, 2, 2, face.height() - 4);
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    QRect caption = CaptionRect();
    if (pressedIn) caption.translate(kSunkenShift);
    painter.drawItemText(caption, kCaptionFlags, palette(), isEnabled(), text(), QPalette::ButtonText);
}

} // namespace rivuly
