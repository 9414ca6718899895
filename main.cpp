#include <QApplication>

#include <langinfo.h>
#include <malloc.h>

#include <tbb/global_control.h>

#include <clocale>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "ui/application.h"
#include "ui/form1.h"
#include "ui/x11_window.h"

namespace {

// The application and its window, from start to end. When this returns,
// Qt has ended every thread of its own.
int RunWindow(int& argc, char* argv[]) {
    rivuly::StartNoSessionBus();
    std::optional<rivuly::PlatformCheck> platform(std::in_place, rivuly::NoPlatformMessage);
    QApplication app(argc, argv);
    platform.reset();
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

} // namespace

int main(int argc, char* argv[]) {
    // The swarm's arrays come and go in sizes from kilobytes to megabytes as
    // the count changes. With the threshold fixed, every block of 128 kB or
    // more has a mapping of its own, handed back whole when it is freed;
    // left to itself, glibc raises the threshold after such a free and
    // carves the next large blocks out of the heap, which then grows around
    // the holes that rebuild after rebuild leaves.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Left alone, oneTBB's workers end on their own after main has returned,
    // while the exit runs (and a leak check stops every thread to scan it).
    // With the handle held from the start they are joined here, once the
    // window and everything that ran on them is gone.
    tbb::task_scheduler_handle workers(tbb::attach{});
    const int status = RunWindow(argc, argv);
    return tbb::finalize(workers, std::nothrow) ? status : 1;
}
