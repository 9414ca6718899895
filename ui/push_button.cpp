/*
 * Turns Enter without modifiers into one click; QPushButton handles the rest.
 */
#include "push_button.h"

#include <QKeyEvent>

namespace rivuly {

void PushButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter itself carries KeypadModifier.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        // A held key's repeats are swallowed.
        if (!event->isAutoRepeat()) click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace rivuly
