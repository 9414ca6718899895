#pragma once

#include <QPushButton>

namespace rivuly {

// A push button that Enter and keypad Enter click while it has the focus,
// as Space does.
class PushButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace rivuly
