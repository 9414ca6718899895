#include <QApplication>

#include <langinfo.h>
#include <malloc.h>

#include <clocale>
#include <cstring>

#include "ui/application.h"
#include "ui/form1.h"
#include "ui/x11_window.h"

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
    rivuly::QuitWhenDestroyed(window);
    return QApplication::exec();
}
