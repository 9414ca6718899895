#include <QAbstractNativeEventFilter>
#include <QApplication>

#include <langinfo.h>
#include <malloc.h>
#include <xcb/xcb.h>

#include <clocale>
#include <cstring>

#include "ui/application.h"
#include "ui/form1.h"

namespace {

// Another client can destroy the window outright (xdotool windowclose, X's
// DestroyWindow) instead of asking the window manager to close it. Qt takes
// no notice of that, and the program would go on with no window, ticking and
// drawing for nobody. It ends as after a close.
class EndWhenDestroyed : public QAbstractNativeEventFilter {
public:
    explicit EndWhenDestroyed(const QWidget& window) : window_(window) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The high bit marks an event another client sent.
        if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window_.winId())
            QCoreApplication::quit();
        return false;
    }

private:
    const QWidget& window_;
};

} // namespace

int main(int argc, char* argv[]) {
    // The swarm's arrays come and go in sizes from kilobytes to megabytes as
    // the count changes. With the threshold fixed, every block of 128 kB or
    // more has a mapping of its own, handed back whole when it is freed;
    // left to itself, glibc raises the threshold after such a free and
    // carves the next large blocks out of the heap, which then grows around
    // the holes that rebuild after rebuild leaves.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QApplication app(argc, argv);
    // Qt hands the window system its texts as UTF-8. Under a locale of
    // another character set (the C locale of an empty environment) Xlib
    // would take those bytes for Latin-1 and garble the title it sets, so
    // the character type follows Qt's; nothing else of the locale changes.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    rivuly::SetUpApplication();
    rivuly::Form1 window;
    window.show();
    EndWhenDestroyed endWhenDestroyed(window);
    app.installNativeEventFilter(&endWhenDestroyed);
    return QApplication::exec();
}
