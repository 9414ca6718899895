#pragma once

#include <QPushButton>
#include <QRect>

namespace rivuly {

// A toggle: a push button that stays pressed in while checked, its caption
// centred on the face and wrapped onto several lines where it is wider than
// the button.
class ToggleButton : public QPushButton {
    Q_OBJECT

public:
    explicit ToggleButton(const QString& caption, QWidget* parent = nullptr);

    // Where the caption goes on the face, and the box its wrapped lines take.
    QRect CaptionRect() const;
    QRect CaptionBounds() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace rivuly
