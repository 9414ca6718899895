// The window and swarm-trace's interpreter, given the same events and ticks,
// go through the same states: the window takes an event that comes while a
// tick runs on the workers as that tick ends, which is where a program on
// one thread would have handled it.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "same_swarm.h"
#include "tools/trace_session.h"
#include "ui/form1.h"
#include "ui/pace_timer.h"
#include "ui/picture_surface.h"
#include "ui/toggle_button.h"

namespace rivuly {
namespace {

std::string Real(float value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("nan");
}

// The session script of what the window was given, line by line as its
// handlers ran: the events of the controls and the starts of the ticks.
class Script : public QObject {
public:
    explicit Script(Form1& form) {
        lines.push_back("load 100"); // the window's start-up
        auto* timer = form.findChild<PaceTimer*>("Timer1");
        auto* pic = form.findChild<PictureSurface*>("PIC");
        auto* txt = form.findChild<QLineEdit*>("txt");
        connect(timer, &PaceTimer::Timer, this, [this] {
            ++started;
            lines.push_back(std::string("tick ") + (pin ? "1" : "0"));
        });
        form.SetTickObserver([this](std::chrono::nanoseconds, std::chrono::nanoseconds) { ++ended; });
        connect(form.findChild<QPushButton*>("Command1"), &QPushButton::clicked, this,
                [this, txt] { Event("rebuild " + txt->text().toStdString()); });
        connect(form.findChild<QLineEdit*>("txt2"), &QLineEdit::textChanged, this,
                [this](const QString& text) { Event("noise " + text.toStdString()); });
        connect(form.findChild<ToggleButton*>("B1"), &QAbstractButton::toggled, this, [this](bool on) {
            pin = on;
            Event("# pin");
        });
        for (int wall = 1; wall <= 4; ++wall) {
            auto* toggle = form.findChild<ToggleButton*>(QStringLiteral("BB(%1)").arg(wall));
            connect(toggle, &QAbstractButton::clicked, this, [this, wall](bool on) {
                Event("block " + std::to_string(wall) + (on ? " 1" : " 0"));
            });
        }
        connect(pic, &PictureSurface::MouseDown, this, [this] { Event("press"); });
        connect(pic, &PictureSurface::MouseUp, this, [this] { Event("release"); });
        connect(pic, &PictureSurface::MouseMove, this,
                [this](float x, float y) { Event("move " + Real(x) + " " + Real(y)); });
    }

    std::vector<std::string> lines;
    int started = 0;
    int ended = 0;
    int duringTicks = 0; // events that came while a tick ran
    bool pin = false;

private:
    void Event(std::string line) {
        if (started > ended) ++duringTicks;
        lines.push_back(std::move(line));
    }
};

// Swarms whose ticks take a while. Under a sanitizer, whose checks make a
// tick several times as long, half the swimmers (a quarter of the pairs)
// give ticks about as long as the plain build's, still shared out over the
// threads tile by tile.
#ifdef RIVULY_SANITIZED
constexpr int kLongTicks[] = {3000, 6000};
#else
constexpr int kLongTicks[] = {6000, 12000};
#endif

class Form1ScriptTest : public QObject {
    Q_OBJECT

private slots:
    // Random events at random moments, many of them right after a tick has
    // started on a swarm large enough for its tick to take a while.
    void theWindowGoesThroughTheScriptsStates_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<QString>("count");
        QTest::newRow("long ticks, seed 1") << 1u << QString::number(kLongTicks[0]);
        QTest::newRow("long ticks, seed 2") << 2u << QString::number(kLongTicks[1]);
        QTest::newRow("short ticks") << 3u << "300";
    }

    void theWindowGoesThroughTheScriptsStates() {
        QFETCH(unsigned, seed);
        QFETCH(QString, count);
        Form1 form;
        Script script(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* timer = form.findChild<PaceTimer*>("Timer1");
        auto* pic = form.findChild<PictureSurface*>("PIC");
        auto* txt = form.findChild<QLineEdit*>("txt");
        auto* txt2 = form.findChild<QLineEdit*>("txt2");
        auto* command1 = form.findChild<QPushButton*>("Command1");
        txt->setText(count);
        QTest::mouseClick(command1, Qt::LeftButton);

        std::mt19937 random(seed);
        const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const auto point = [&] { return QPoint(2 + pick(621), 2 + pick(621)); };
        bool held = false;
        QSignalSpy ticks(timer, &PaceTimer::Timer);
        for (int step = 0; step < 40; ++step) {
            if (pick(3) == 0) QTest::qWait(pick(20));
            else QVERIFY(ticks.wait(10000)); // the events below come while the tick runs
            for (int events = 1 + pick(4); events > 0; --events) {
                switch (pick(7)) {
                case 0: QTest::mouseClick(form.findChild<ToggleButton*>("B1"), Qt::LeftButton); break;
                case 1: QTest::mouseClick(form.findChild<ToggleButton*>("B2"), Qt::LeftButton); break;
                case 2:
                    QTest::mouseClick(form.findChild<ToggleButton*>(QStringLiteral("BB(%1)").arg(1 + pick(4))),
                                      Qt::LeftButton);
                    break;
                case 3:
                    txt2->selectAll();
                    QTest::keyClicks(txt2, QString::number(pick(200) - 50));
                    break;
                case 4:
                    if (held) QTest::mouseRelease(pic, Qt::LeftButton, {}, point());
                    else QTest::mousePress(pic, Qt::LeftButton, {}, point());
                    held = !held;
                    break;
                case 5: QTest::mouseMove(pic, point()); break;
                default:
                    if (pick(4) == 0) {
                        txt->setText(pick(2) ? count : QStringLiteral("1")); // a refusal now and then
                        QTest::mouseClick(command1, Qt::LeftButton);
                    }
                    break;
                }
            }
        }
        if (held) QTest::mouseRelease(pic, Qt::LeftButton, {}, point());
        const Swarm& window = form.State();
        QVERIFY(script.duringTicks > 0);
        QVERIFY(script.started > 10);

        TraceSession session([](std::string_view) {}, [](std::string_view) {});
        for (const std::string& line : script.lines) {
            QCOMPARE(session.Run(line), TraceSession::Outcome::kDone);
        }
        QVERIFY(SameSwarm(window, session.State()));
    }
};

} // namespace
} // namespace rivuly

QTEST_MAIN(rivuly::Form1ScriptTest)
#include "form1_script_test.moc"
