// Measures the real window as it runs:
//
//   window-pace COUNT SECONDS [3d]   the window, rebuilt with COUNT swimmers
//   window-pace bare SECONDS         a bare widget repainting a 621 x 621 image
//
// Each runs at the window's pace for a second to settle, then for SECONDS,
// and prints one line:
//
//   count C ticks_per_second T ms_per_tick A ms_per_frame B cpu_ms_per_tick D
//
// ms_per_tick and ms_per_frame are the wall time of the tick's pass and of
// its frame on the worker threads; cpu_ms_per_tick is the CPU time of the whole process
// (every thread, the repaints included) per tick. It needs a display: see
// tools/window_pace.sh for one in a private X server.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "render/picture_size.h"
#include "ui/form1.h"
#include "ui/pace_timer.h"

namespace {

using std::chrono::nanoseconds;

double CpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// What one measured stretch adds up.
struct Tally {
    bool counting = false;
    long ticks = 0;
    nanoseconds tick{0};
    nanoseconds frame{0};

    void Add(nanoseconds tickTime, nanoseconds frameTime) {
        if (!counting) return;
        ++ticks;
        tick += tickTime;
        frame += frameTime;
    }
};

// The yardstick: a widget that shows a 621 x 621 picture and repaints it at
// the window's pace, doing nothing else.
class BareWidget : public QWidget {
public:
    explicit BareWidget(Tally& tally)
        : tally_(tally), image_(rivuly::kWindowPicture.width, rivuly::kWindowPicture.height, QImage::Format_RGB32) {
        image_.fill(QColor(90, 110, 130));
        resize(rivuly::kWindowPicture.width, rivuly::kWindowPicture.height);
        setAttribute(Qt::WA_OpaquePaintEvent);
        QObject::connect(&timer_, &rivuly::PaceTimer::Timer, this, [this] {
            tally_.Add(nanoseconds(0), nanoseconds(0));
            update();
        });
        timer_.Start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, image_);
    }

private:
    Tally& tally_;
    QImage image_;
    rivuly::PaceTimer timer_{rivuly::kTickPeriod, this};
};

int Usage() {
    std::fprintf(stderr, "usage: window-pace COUNT SECONDS [3d]\n       window-pace bare SECONDS\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3 || argc > 4) return Usage();
    const std::string what = argv[1];
    const bool bare = what == "bare";
    const bool threeD = argc == 4 && std::string(argv[3]) == "3d";
    if (argc == 4 && (!threeD || bare)) return Usage();
    char* end = nullptr;
    const double seconds = std::strtod(argv[2], &end);
    if (*end != '\0' || !(seconds > 0)) return Usage();
    const long count = bare ? 0 : std::strtol(what.c_str(), &end, 10);
    if (!bare && (*end != '\0' || count < 2 || count > 32767)) return Usage();

    int qtArgc = 1; // the window's own arguments stay out of Qt's way
    QApplication app(qtArgc, argv);
    Tally tally;
    std::unique_ptr<QWidget> window;
    if (bare) {
        window = std::make_unique<BareWidget>(tally);
    } else {
        auto form = std::make_unique<rivuly::Form1>();
        // As a user would: type the count, click "Заново", click "3D".
        form->findChild<QLineEdit*>(QStringLiteral("txt"))->setText(QString::number(count));
        form->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
        if (threeD) form->findChild<QAbstractButton*>(QStringLiteral("B2"))->click();
        form->SetTickObserver([&tally](nanoseconds tick, nanoseconds frame) { tally.Add(tick, frame); });
        window = std::move(form);
    }
    window->show();

    double cpuStart = 0;
    std::chrono::steady_clock::time_point wallStart;
    constexpr int kSettleMs = 1000;
    QTimer::singleShot(kSettleMs, [&] {
        tally.counting = true;
        cpuStart = CpuMilliseconds();
        wallStart = std::chrono::steady_clock::now();
    });
    QTimer::singleShot(kSettleMs + static_cast<int>(seconds * 1000), [&] {
        const double cpu = CpuMilliseconds() - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double ticks = static_cast<double>(tally.ticks);
        const auto perTick = [ticks](nanoseconds total) {
            return ticks > 0 ? std::chrono::duration<double, std::milli>(total).count() / ticks : 0.0;
        };
        std::printf("count %ld ticks_per_second %.2f ms_per_tick %.3f ms_per_frame %.3f cpu_ms_per_tick %.3f\n",
                    count, ticks / wall, perTick(tally.tick), perTick(tally.frame), ticks > 0 ? cpu / ticks : 0.0);
        std::fflush(stdout);
        QApplication::quit();
    });
    return QApplication::exec();
}
