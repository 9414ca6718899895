#pragma once

#include <QPushButton>
#include <QRect>

namespace rivuly {

// A toggle: a push button that stays pressed in while checked, its caption
// centred on the face and wrapped onto several lines where it is wider than
// the button. Pressed in, it looks sunken whatever the style: a dark inner
// bevel along the top and the left, and the caption one pixel down and to
// the right.
class ToggleButton : public QPushButton {
    Q_OBJECT

public:
    explicit ToggleButton(const QString& caption, QWidget* parent = nullptr);

    // Where the caption goes on the raised face, and the box its wrapped
    // lines take there. Pressed in, both move by kSunkenShift; either way the
    // caption keeps kCaptionMargin from every edge.
    QRect CaptionRect() const;
    QRect CaptionBounds() const;

    // How far a pressed-in face moves its caption.
    static constexpr QPoint kSunkenShift{1, 1};
    static constexpr int kCaptionMargin = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace rivuly
