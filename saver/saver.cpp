#define TBB_PREVIEW_WAITING_FOR_WORKERS 1
#include "saver/saver.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QSocketNotifier>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "render/draw.h"
#include "saver/foreign_window.h"
#include "saver/own_window.h"
#include "saver/picture.h"
#include "ui/pace_timer.h"
#include "ui/platform_check.h"

namespace rivuly::saver {
namespace {

// The ending signals reach the event loop through a pipe: a handler may
// only write to it, and the loop reads it as it reads the X server. A tick
// of a large swarm holds the loop for a long time (seconds at the largest
// count on few cores), and the saver keeps nothing: a signal that comes
// during a tick ends the process there and then.
int signalPipe[2] = {-1, -1};
std::atomic<bool> ticking = false;
static_assert(std::atomic<bool>::is_always_lock_free);

void OnSignal(int) {
    if (ticking.load()) _exit(0);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

bool QuitOnSignals() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qGuiApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
    return true;
}

// The saver's line when Qt's platform opened no window.
QString NoWindowLine(const char* program, const QString& plugin, PlatformFault fault) {
    const QString name = plugin.isEmpty() ? QStringLiteral("?") : plugin;
    QString why;
    switch (fault) {
    case PlatformFault::kNotInstalled: why = QStringLiteral("Qt has no \"%1\" platform here").arg(name); break;
    case PlatformFault::kNoDisplay: why = QStringLiteral("no display answers on Qt's \"%1\" platform").arg(name); break;
    case PlatformFault::kNotStarted: why = QStringLiteral("Qt's \"%1\" platform did not start").arg(name); break;
    }
    return QString::fromLocal8Bit(program) + QStringLiteral(": cannot open a window: ") + why;
}

// The swarm, its picture and its pace, for either kind of window.
class Animation {
public:
    Animation(const Options& options, QSize size, PixelStore* store = nullptr)
        : options_(options), picture_(QImage(QStringLiteral(":/water.jpg")), size.width(), size.height(), store),
          timer_(kTickPeriod) {
        QObject::connect(&timer_, &PaceTimer::Timer, [this] { Tick(); });
        swarm_.Blocked.fill(options.bounce);
        swarm_.Load(options.count);
        swarm_.SetNoise(options.jitter);
        timer_.Start();
        sinceStart_.start();
    }

    WindowPicture& Picture() { return picture_; }
    std::function<void(const Tiles&)> Changed;

    void Resize(QSize size) {
        if (size.isEmpty() || size == picture_.Image().size()) return;
        picture_.Resize(size.width(), size.height());
        picture_.Draw(swarm_, options_.threeD);
        Show();
    }
    void Show() {
        const Tiles& changes = picture_.TakeChanges();
        if (Changed) Changed(changes);
    }

private:
    void Tick() {
        ticking = true;
        if (options_.restart > 0 && sinceStart_.elapsed() >= qint64{options_.restart} * 1000) {
            swarm_.Rebuild(options_.count);
            sinceStart_.start();
        }
        swarm_.Tick(false);
        picture_.Draw(swarm_, options_.threeD);
        ticking = false;
        Show();
    }

    const Options& options_;
    Swarm swarm_;
    WindowPicture picture_;
    PaceTimer timer_;
    QElapsedTimer sinceStart_;
};

int Threads(const Options& options) {
    if (options.threads > 0) return options.threads;
    return std::max(1, tbb::info::default_concurrency() / 2);
}

int RunApplication(const Options& options, const char* program) {
    int argc = 1;
    char* argv[] = {const_cast<char*>(program), nullptr};
    std::optional<PlatformCheck> watch(std::in_place, [program](const QString& plugin, PlatformFault fault) {
        return NoWindowLine(program, plugin, fault);
    });
    QGuiApplication app(argc, argv);
    watch.reset();
    QGuiApplication::setApplicationName(QStringLiteral("rivuly-saver"));
    if (!QuitOnSignals()) {
        std::fprintf(stderr, "%s: cannot catch the ending signals\n", program);
        return 1;
    }

    if (options.target == Target::kOwnWindow) {
        Animation animation(options, QSize(800, 600));
        OwnWindow window(animation.Picture().Image());
        animation.Changed = [&window, &animation](const Tiles& changes) {
            window.update(animation.Picture().Around(changes));
        };
        window.Resized = [&animation](QSize size) { animation.Resize(size); };
        window.show();
        return QGuiApplication::exec();
    }

    ForeignWindow window;
    std::string why;
    const xcb_window_t id = options.target == Target::kRoot ? ForeignWindow::Root() : options.window;
    if (!window.Open(id, why)) {
        std::fprintf(stderr, "%s: %s\n", program, why.c_str());
        return 1;
    }
    Animation animation(options, window.Size().expandedTo(QSize(1, 1)), &window);
    animation.Changed = [&window, &animation](const Tiles& changes) {
        window.Show(animation.Picture().Image(), changes);
    };
    window.Resized = [&animation](QSize size) { animation.Resize(size); };
    window.Exposed = [&window, &animation] {
        window.Show(animation.Picture().Image(), animation.Picture().Image().rect());
    };
    window.Gone = [] { QCoreApplication::quit(); };
    window.Show(animation.Picture().Image(), animation.Picture().Image().rect());
    return QGuiApplication::exec();
}

} // namespace

int Run(const Options& options, const char* program) {
    if (options.target != Target::kOwnWindow) {
        // A window given by its id is an X window, whatever the session.
        // Qt gives up on a display it cannot open with an abort; the saver
        // says so in a line and ends.
        qputenv("QT_QPA_PLATFORM", "xcb");
        xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
        const bool opened = xcb_connection_has_error(probe) == 0;
        xcb_disconnect(probe);
        if (!opened) {
            const QByteArray display = qgetenv("DISPLAY");
            std::fprintf(stderr, "%s: cannot open the X display \"%s\"\n", program, display.constData());
            return 1;
        }
    }
    // The daemon starts one copy per monitor: each keeps to its share of the cores.
    tbb::task_scheduler_handle workers{tbb::attach{}};
    int status = 0;
    {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                  static_cast<std::size_t>(Threads(options)));
        status = RunApplication(options, program);
    }
    // Every worker thread has ended before the program does.
    tbb::finalize(workers, std::nothrow);
    return status;
}

} // namespace rivuly::saver
