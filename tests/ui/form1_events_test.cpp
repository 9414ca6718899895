#define QTEST_QPA_MOUSE_HANDLING // pointer events take the window system's road, grabs included
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <optional>

#include "render/draw.h"
#include "render/qt/raster_surface.h"
#include "same_swarm.h"
#include "ui/form1.h"
#include "ui/pace_timer.h"
#include "ui/picture_surface.h"
#include "ui/refusals.h"
#include "ui/toggle_button.h"

namespace rivuly {
namespace {

constexpr double kUnits = 95.05102;

// Same count, colours and homes: what a rebuild replaces and a tick keeps.
bool SameMembers(const Swarm& a, const Swarm& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i) {
        const Swimmer& s = a.Swimmers()[i];
        const Swimmer& t = b.Swimmers()[i];
        if (s.color != t.color || s.x0 != t.x0 || s.y0 != t.y0) return false;
    }
    return true;
}

// The swarm as it stands when `button` is released, right before its click
// is handled. Ticks may run while a test's input events are delivered, so a
// copy taken earlier could be some ticks behind, and one taken after the
// click some ticks ahead: comparisons after a click look at what ticks leave
// alone (count, colours, homes).
class StateAtRelease {
public:
    StateAtRelease(QAbstractButton* button, Form1& form) {
        connection_ = QObject::connect(button, &QAbstractButton::released,
                                       [this, &form] { state = form.State(); });
    }
    ~StateAtRelease() { QObject::disconnect(connection_); }

    std::optional<Swarm> state;

private:
    QMetaObject::Connection connection_;
};

// The pixel at column c, row r of the surface's client area, in PIC's coordinates.
QPoint Client(int c, int r) { return {2 + c, 2 + r}; }

float Units(int pixel) { return static_cast<float>(pixel * kUnits / 621); }

// A real press comes after the pointer has moved to where it is pressed.
QTestEventList Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTestEventList events;
    events.addMouseMove(at);
    events.addMousePress(button, {}, at);
    return events;
}

class Form1EventsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = std::make_unique<Form1>();
        pic_ = form_->findChild<PictureSurface*>("PIC");
        timer_ = form_->findChild<PaceTimer*>("Timer1");
    }
    void cleanup() {
        // Let go of any button a test left held, so the next starts clean.
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            if (QApplication::mouseButtons() & button) QTest::mouseRelease(form_.get(), button, {}, QPoint(1, 1));
        }
        form_.reset();
    }

    // Load has run before the window is shown, and no tick yet.
    void loadMakesTheFirstSwarm() {
        Swarm expected;
        expected.Load("100");
        QCOMPARE(form_->State().Count(), 100);
        QCOMPARE(form_->State().Noise, 0.4f);
        QCOMPARE(static_cast<double>(form_->State().Noise), 0.4000000059604645);
        QVERIFY(SameSwarm(form_->State(), expected));
        QVERIFY(timer_->IsActive());
        QCOMPARE(timer_->Period(), kTickPeriod);
    }

    // Command1 rebuilds from the text that txt holds when it is clicked;
    // editing txt alone changes nothing, and the settings survive.
    void command1Rebuilds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("unchanged text, fresh colours") << "100" << 100;
        QTest::newRow("five") << "5" << 5;
        QTest::newRow("2.5 rounds to even") << "2.5" << 2;
        QTest::newRow("3.5 rounds to even") << "3.5" << 4;
        QTest::newRow("trailing letters") << "100abc" << 100;
        QTest::newRow("largest") << "32767" << 32767;
    }

    void command1Rebuilds() {
        QFETCH(QString, text);
        QFETCH(int, count);
        show();
        QTest::mouseClick(form_->findChild<QWidget*>("BB(3)"), Qt::LeftButton);
        auto* txt = form_->findChild<QLineEdit*>("txt");
        txt->selectAll();
        QTest::keyClicks(txt, text);
        QCOMPARE(txt->text(), text);
        QCOMPARE(form_->State().Count(), 100);

        auto* command1 = form_->findChild<QPushButton*>("Command1");
        StateAtRelease before(command1, *form_);
        QTest::mouseClick(command1, Qt::LeftButton);
        QVERIFY(before.state);
        Swarm expected = *before.state;
        expected.Rebuild(text.toStdString());
        QCOMPARE(form_->State().Count(), count);
        QVERIFY(SameMembers(form_->State(), expected));
        QVERIFY(!SameMembers(form_->State(), *before.state));
        QVERIFY(form_->State().Blocked[kBottom]);
        QCOMPARE(form_->State().Noise, 0.4f);
        QVERIFY(form_->findChild<ToggleButton*>("BB(3)")->isChecked());
        QVERIFY(timer_->IsActive());
    }

    // BB(k) sets Blocked(k) from its new value at every click, by the
    // pointer or by the keyboard.
    void wallToggles_data() {
        QTest::addColumn<int>("wall");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("top once") << int(kTop) << 1 << false;
        QTest::newRow("right once") << int(kRight) << 1 << false;
        QTest::newRow("bottom once") << int(kBottom) << 1 << false;
        QTest::newRow("bottom twice") << int(kBottom) << 2 << false;
        QTest::newRow("left three times") << int(kLeft) << 3 << false;
        QTest::newRow("top, then space") << int(kTop) << 2 << true;
    }

    void wallToggles() {
        QFETCH(int, wall);
        QFETCH(int, clicks);
        QFETCH(bool, byKey);
        show();
        auto* toggle = form_->findChild<ToggleButton*>(QStringLiteral("BB(%1)").arg(wall + 1));
        for (int i = 0; i < clicks; ++i) {
            if (byKey && i > 0) QTest::keyClick(toggle, Qt::Key_Space);
            else QTest::mouseClick(toggle, Qt::LeftButton);
            QCOMPARE(toggle->isChecked(), i % 2 == 0);
        }
        std::array<bool, 4> expected{};
        expected[wall] = clicks % 2 == 1;
        QCOMPARE(form_->State().Blocked, expected);
    }

    // Every change of txt2 sets Noise to its reading over 10.
    void noiseEdits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<float>("noise");
        QTest::newRow("4") << "4" << 0.4f;
        QTest::newRow("empty: no jitter") << "" << 0.0f;
        QTest::newRow("15") << "15" << 1.5f;
        QTest::newRow("0.5") << "0.5" << 0.05f;
        QTest::newRow("negative") << "-4" << -0.4f;
        QTest::newRow("comma is no decimal mark") << "2,5" << 0.2f;
        QTest::newRow("letters read as 0") << "abc" << 0.0f;
    }

    void noiseEdits() {
        QFETCH(QString, typed);
        QFETCH(float, noise);
        auto* txt2 = form_->findChild<QLineEdit*>("txt2");
        txt2->selectAll();
        QTest::keyClick(txt2, Qt::Key_Delete);
        QTest::keyClicks(txt2, typed);
        QCOMPARE(form_->State().Noise, noise);
    }

    // Emptying the field and typing 1 and then 2 sets Noise three times.
    void noiseFollowsEachKeystroke() {
        auto* txt2 = form_->findChild<QLineEdit*>("txt2");
        txt2->end(false);
        QTest::keyClick(txt2, Qt::Key_Backspace);
        QCOMPARE(form_->State().Noise, 0.0f);
        QTest::keyClick(txt2, Qt::Key_1);
        QCOMPARE(form_->State().Noise, 0.1f);
        QTest::keyClick(txt2, Qt::Key_2);
        QCOMPARE(form_->State().Noise, 1.2f);
    }

    // PIC's press, move and release write Pressed, MouseX and MouseY.
    void pointer_data() {
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");

        QTestEventList hover;
        hover.addMouseMove(Client(310, 100));
        QTest::newRow("move with no button") << hover << false << Units(310) << Units(100);

        for (int column : {0, 310, 620}) {
            QTestEventList press = Press(Client(column, 620 - column));
            QTest::newRow(qPrintable(QStringLiteral("press at column %1").arg(column)))
                << press << true << Units(column) << Units(620 - column);
        }

        QTestEventList drag = Press(Client(100, 100));
        drag.addMouseMove(Client(200, 250));
        drag.addMouseMove(Client(300, 400));
        QTest::newRow("drag inside") << drag << true << Units(300) << Units(400);

        QTestEventList outLeft = Press(Client(50, 300));
        outLeft.addMouseMove(QPoint(-40, 300));
        QTest::newRow("drag out to the left") << outLeft << true << Units(-42) << Units(298);

        QTestEventList releaseOutside = Press(Client(300, 300));
        releaseOutside.addMouseMove(QPoint(900, 800));
        releaseOutside.addMouseRelease(Qt::LeftButton, {}, QPoint(900, 800));
        QTest::newRow("release outside the window") << releaseOutside << false << Units(898) << Units(798);

        QTestEventList overControls = Press(Client(300, 300));
        overControls.addMouseMove(QPoint(660, 30)); // over Command1
        overControls.addMouseRelease(Qt::LeftButton, {}, QPoint(660, 30));
        QTest::newRow("release over Command1") << overControls << false << Units(658) << Units(28);

        QTestEventList twoButtons = Press(Client(10, 20));
        twoButtons.addMousePress(Qt::RightButton, {}, Client(10, 20));
        twoButtons.addMouseRelease(Qt::RightButton, {}, Client(10, 20));
        QTest::newRow("release of one of two buttons") << twoButtons << false << Units(10) << Units(20);

        QTestEventList right = Press(Client(5, 6), Qt::RightButton);
        QTest::newRow("right button") << right << true << Units(5) << Units(6);

        QTestEventList doubleClick;
        doubleClick.addMouseMove(Client(40, 40));
        doubleClick.addMouseDClick(Qt::LeftButton, {}, Client(40, 40));
        QTest::newRow("double click") << doubleClick << false << Units(40) << Units(40);
    }

    void pointer() {
        QFETCH(QTestEventList, events);
        QFETCH(bool, pressed);
        QFETCH(float, x);
        QFETCH(float, y);
        show();
        const Swarm before = form_->State();
        events.simulate(pic_);
        QCOMPARE(form_->State().Pressed, pressed);
        QCOMPARE(form_->State().MouseX, x);
        QCOMPARE(form_->State().MouseY, y);
        // The pointer handlers write no other setting and never rebuild.
        QCOMPARE(form_->State().Noise, before.Noise);
        QCOMPARE(form_->State().Blocked, before.Blocked);
        QVERIFY(SameMembers(form_->State(), before));
    }

    // Only PIC reports pointer buttons.
    void pressElsewhereSetsNothing_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"Command1", "Label1", "txt", "Label2", "txt2", "B1", "B2", "BB(1)", "BB(2)",
                                 "BB(3)", "BB(4)", "Label3", "Form1"}) {
            QTest::newRow(name) << name;
        }
    }

    void pressElsewhereSetsNothing() {
        QFETCH(QString, name);
        show();
        QWidget* control = name == "Form1" ? form_.get() : form_->findChild<QWidget*>(name);
        const QPoint at = name == "Form1" ? QPoint(670, 500) : control->rect().center();
        QTest::mousePress(control, Qt::LeftButton, {}, at);
        QVERIFY(!form_->State().Pressed);
        QTest::mouseMove(control, at + QPoint(2, 1));
        QVERIFY(!form_->State().Pressed);
        QTest::mouseRelease(control, Qt::LeftButton, {}, at);
        QVERIFY(!form_->State().Pressed);
        QCOMPARE(form_->State().MouseX, 0.0f);
        QCOMPARE(form_->State().MouseY, 0.0f);
    }

    // Each tick steps the swarm once with B1's value and draws one frame with
    // B2's, and the surface shows that frame.
    void tickStepsOnceAndDrawsOneFrame_data() {
        QTest::addColumn<bool>("pin");
        QTest::addColumn<bool>("threeD");
        QTest::newRow("plain") << false << false;
        QTest::newRow("pinned") << true << false;
        QTest::newRow("3D") << false << true;
        QTest::newRow("pinned, 3D") << true << true;
    }

    void tickStepsOnceAndDrawsOneFrame() {
        QFETCH(bool, pin);
        QFETCH(bool, threeD);
        show();
        if (pin) QTest::mouseClick(form_->findChild<QWidget*>("B1"), Qt::LeftButton);
        if (threeD) QTest::mouseClick(form_->findChild<QWidget*>("B2"), Qt::LeftButton);

        QSignalSpy ticks(timer_, &PaceTimer::Timer);
        for (int i = 0; i < 3; ++i) QVERIFY(ticks.wait(2000)); // a few ticks in, tails are under way
        Swarm expected = form_->State();
        // A surface over the same photograph, whose pen the frame of the
        // same swarm leaves as it left the window's.
        RasterSurface expectedSurface(QPixmap(QStringLiteral(":/water.jpg")).toImage());
        Draw(expected, threeD, expectedSurface);
        QVERIFY(ticks.wait(2000));
        expected.Tick(pin);
        Draw(expected, threeD, expectedSurface);

        QVERIFY(SameSwarm(form_->State(), expected));
        QCOMPARE(pic_->Image(), expectedSurface.Image());
        // The window shows the surface's frames: what it hands the window
        // system catches up with the latest frame. (More ticks may run by
        // then, so this compares with the frame of the moment.)
        const auto shownFrame = [this] {
            return form_->screen()->grabWindow(form_->winId(), 2, 2, 621, 621).toImage().convertToFormat(QImage::Format_RGB32);
        };
        QTRY_COMPARE(shownFrame(), pic_->Image().convertToFormat(QImage::Format_RGB32));
        if (pin) {
            QCOMPARE(form_->State().Swimmers()[0].x, form_->State().Swimmers()[0].x0);
            QCOMPARE(form_->State().Swimmers()[0].y, form_->State().Swimmers()[0].y0);
        }
    }

    // At a count whose frames are kept and drawn on the worker threads, the
    // frame shown is the whole frame of the swarm as the last tick left it.
    void theFrameShownIsWhole() {
        form_->findChild<QLineEdit*>("txt")->setText("5000");
        form_->findChild<QPushButton*>("Command1")->click();
        form_->findChild<QAbstractButton*>("B2")->click(); // the 3D look: three passes
        show();
        int ended = 0;
        form_->SetTickObserver([&ended](std::chrono::nanoseconds, std::chrono::nanoseconds) { ++ended; });
        QTRY_VERIFY_WITH_TIMEOUT(ended >= 3, 20000);
        const Swarm& state = form_->State();
        RasterSurface expected(QPixmap(QStringLiteral(":/water.jpg")).toImage());
        Draw(state, true, expected);
        QCOMPARE(pic_->Image(), expected.Image());
    }

    // Enter and keypad Enter click a focused Command1, as Space does. The
    // same keys on the other controls click nothing.
    void keys_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<bool>("rebuilds");
        QTest::newRow("Enter on Command1") << "Command1" << int(Qt::Key_Return) << false << true;
        QTest::newRow("keypad Enter on Command1") << "Command1" << int(Qt::Key_Enter) << true << true;
        QTest::newRow("Space on Command1") << "Command1" << int(Qt::Key_Space) << false << true;
        QTest::newRow("a letter on Command1") << "Command1" << int(Qt::Key_A) << false << false;
        QTest::newRow("Enter in txt") << "txt" << int(Qt::Key_Return) << false << false;
        QTest::newRow("keypad Enter in txt") << "txt" << int(Qt::Key_Enter) << true << false;
        QTest::newRow("Enter in txt2") << "txt2" << int(Qt::Key_Return) << false << false;
        QTest::newRow("Enter on B1") << "B1" << int(Qt::Key_Return) << false << false;
        QTest::newRow("Enter on the water") << "PIC" << int(Qt::Key_Return) << false << false;
    }

    void keys() {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(bool, rebuilds);
        show();
        QApplication::setActiveWindow(form_.get());
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        form_->findChild<QLineEdit*>("txt")->setText(QStringLiteral("7"));
        QWidget* control = form_->findChild<QWidget*>(name);
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        QTest::keyClick(control, Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(form_->State().Count(), rebuilds ? 7 : 100);
        QVERIFY(!form_->findChild<ToggleButton*>("B1")->isChecked());
        QCOMPARE(form_->findChild<QLineEdit*>("txt")->text(), QStringLiteral("7"));
    }

    // A refused count keeps the swarm and marks the count field, saying what
    // the text read as, until the text is one that would be accepted.
    void refusedCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        const QString needed = QStringLiteral(": нужно от 2 до 32767. Рой оставлен прежним.");
        QTest::newRow("one") << "1" << "\"\u20681\u2069\" читается как 1" + needed;
        QTest::newRow("an exponent is no part of a number") << "1e9" << "\"\u20681e9\u2069\" читается как 1" + needed;
        QTest::newRow("1.4 rounds to 1") << "1.4" << "\"\u20681.4\u2069\" читается как 1.4, после округления 1" + needed;
        QTest::newRow("a comma is no decimal mark") << "0,5" << "\"\u20680,5\u2069\" читается как 0" + needed;
        QTest::newRow("zero") << "0" << "\"\u20680\u2069\" читается как 0" + needed;
        QTest::newRow("negative") << "-7" << "\"\u2068-7\u2069\" читается как -7" + needed;
        QTest::newRow("empty") << "" << "\"\u2068\u2069\" читается как 0" + needed;
        QTest::newRow("letters") << "abc" << "\"\u2068abc\u2069\" читается как 0" + needed;
        QTest::newRow("beyond 16 bits") << "32768" << "\"\u206832768\u2069\" читается как 32768" + needed;
        QTest::newRow("rounds beyond 16 bits")
            << "32767.5" << "\"\u206832767.5\u2069\" читается как 32767.5, после округления 32768" + needed;
        QTest::newRow("far beyond") << "1" + QString(400, '0')
                                    << "\"\u2068100000000000000…\u2069\" читается как бесконечность" + needed;
    }

    void refusedCount() {
        QFETCH(QString, text);
        QFETCH(QString, says);
        show();
        auto* txt = form_->findChild<QLineEdit*>("txt");
        auto* command1 = form_->findChild<QPushButton*>("Command1");
        const QColor normal = txt->palette().color(QPalette::Base);
        const QString normalTip = txt->toolTip();

        txt->selectAll();
        QTest::keyClick(txt, Qt::Key_Delete);
        QTest::keyClicks(txt, text);
        StateAtRelease before(command1, *form_);
        QTest::mouseClick(command1, Qt::LeftButton);
        QVERIFY(before.state);
        QVERIFY(SameMembers(form_->State(), *before.state));
        QVERIFY(txt->palette().color(QPalette::Base) != normal);
        QCOMPARE(txt->toolTip(), says);
        QCOMPARE(txt->accessibleDescription(), says);
        QVERIFY(!QApplication::activeModalWidget());

        // The swarm runs on as it was.
        QSignalSpy ticks(timer_, &PaceTimer::Timer);
        QVERIFY(ticks.wait(2000));
        QCOMPARE(form_->State().Count(), 100);

        // A text that would be accepted takes the refusal away at once; the
        // count waits for the click.
        txt->selectAll();
        QTest::keyClicks(txt, "50");
        QCOMPARE(txt->palette().color(QPalette::Base), normal);
        QCOMPARE(txt->toolTip(), normalTip);
        QCOMPARE(form_->State().Count(), 100);
        QTest::mouseClick(command1, Qt::LeftButton);
        QCOMPARE(form_->State().Count(), 50);
        QCOMPARE(txt->palette().color(QPalette::Base), normal);
        QCOMPARE(txt->toolTip(), normalTip);
    }

    // A noise text whose tenth is beyond single range keeps Noise and marks
    // the jitter field, until the next accepted edit.
    void refusedNoise_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        const QString needed = QStringLiteral(": нужно по модулю меньше 3.4e39, чтобы десятая часть уместилась в число "
                                              "одинарной точности. Разброс оставлен прежним.");
        QTest::newRow("tenth beyond single range") << "1" + QString(40, '0')
                                                   << "\"\u2068100000000000000…\u2069\" читается как 1e+40" + needed;
        QTest::newRow("beyond double range") << "9" + QString(400, '9')
                                             << "\"\u2068999999999999999…\u2069\" читается как бесконечность" + needed;
        QTest::newRow("negative, beyond") << "-5" + QString(39, '0')
                                          << "\"\u2068-50000000000000…\u2069\" читается как -5e+39" + needed;
    }

    void refusedNoise() {
        QFETCH(QString, text);
        QFETCH(QString, says);
        show();
        auto* txt2 = form_->findChild<QLineEdit*>("txt2");
        const QColor normal = txt2->palette().color(QPalette::Base);
        const QString normalTip = txt2->toolTip();
        txt2->selectAll();
        QTest::keyClick(txt2, Qt::Key_7);
        QCOMPARE(form_->State().Noise, 0.7f);

        txt2->selectAll();
        QTest::keyClicks(txt2, text);
        const float last = form_->State().Noise; // the tenth of the longest text still accepted
        QVERIFY(std::isfinite(last));
        QVERIFY(txt2->palette().color(QPalette::Base) != normal);
        QCOMPARE(txt2->toolTip(), says);
        QVERIFY(!QApplication::activeModalWidget());
        QTest::keyClick(txt2, Qt::Key_0);
        QCOMPARE(form_->State().Noise, last);
        QVERIFY(txt2->palette().color(QPalette::Base) != normal);

        txt2->selectAll();
        QTest::keyClick(txt2, Qt::Key_3);
        QCOMPARE(form_->State().Noise, 0.3f);
        QCOMPARE(txt2->palette().color(QPalette::Base), normal);
        QCOMPARE(txt2->toolTip(), normalTip);
    }

    // A field's refusal lasts only while its text is still refused: the
    // count field's as long as Заново would refuse its text (and it comes
    // back only at the next click), the jitter field's exactly while its
    // text is refused. Each step is an edit ("=TEXT" types TEXT into the
    // emptied field key by key, "+TEXT" types it at the end, "<" deletes
    // the last character) or "press" (Заново); `shows` has a letter a step:
    // r refused, - its usual look. The count changes only at a press.
    void refusalFollowsEdits_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shows");
        const auto row = [](const char* name, const char* field, QStringList steps, const char* shows) {
            QTest::newRow(name) << field << steps << shows;
        };
        row("typing a refused count shows nothing before a press", "txt", {"=1"}, "-");
        row("1 refused, then 100: gone at the first accepted key", "txt", {"=1", "press", "+0", "+0"}, "-r--");
        row("1 refused, emptied: still refused", "txt", {"=1", "press", "<"}, "-rr");
        row("refused, edited to another refused text", "txt", {"=0", "press", "+.4", "=-3"}, "-rrr");
        row("too large, one digit less", "txt", {"=40000", "press", "<"}, "-r-");
        row("rounds into range: 1.5 is 2", "txt", {"=1", "press", "+.5"}, "-r-");
        row("back to refused after it went: not until the press", "txt", {"=1", "press", "+0", "<", "press"},
            "-r--r");
        row("accepted at the press", "txt", {"=1", "press", "+2", "press"}, "-r--");
        row("jitter: refused while its text is", "txt2", {"=1" + QString(40, '0'), "<", "=5", "+" + QString(40, '0')},
            "r--r");
        row("jitter: beyond double range, then a letter in front", "txt2", {"=9" + QString(400, '9'), "=x9"}, "r-");
    }

    void refusalFollowsEdits() {
        QFETCH(QString, field);
        QFETCH(QStringList, steps);
        QFETCH(QString, shows);
        QCOMPARE(shows.size(), steps.size());
        show();
        auto* edit = form_->findChild<QLineEdit*>(field);
        auto* command1 = form_->findChild<QPushButton*>("Command1");
        const QColor normal = edit->palette().color(QPalette::Base);
        const QString normalTip = edit->toolTip();
        const bool count = field == "txt";
        int applied = form_->State().Count();
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            if (step == "press") {
                QTest::mouseClick(command1, Qt::LeftButton);
                Swarm expected;
                if (expected.Rebuild(edit->text().toStdString()) == CountReading::kAccepted) applied = expected.Count();
            } else if (step == "<") {
                edit->end(false);
                QTest::keyClick(edit, Qt::Key_Backspace);
            } else if (step.startsWith('=')) {
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, step.mid(1));
            } else {
                edit->end(false);
                QTest::keyClicks(edit, step.mid(1));
            }
            const QString where = QStringLiteral("step %1 (%2), text \"%3\"").arg(i).arg(step.left(20), edit->text().left(20));
            const QString refusal = count ? CountRefusal(edit->text()) : NoiseRefusal(edit->text());
            if (shows[i] == 'r') {
                QVERIFY2(edit->palette().color(QPalette::Base) != normal, qPrintable(where));
                QVERIFY2(edit->toolTip() == refusal, qPrintable(where));
                QVERIFY2(edit->accessibleDescription() == refusal, qPrintable(where));
                // Заново opens the refusal; so does each refused edit of the jitter.
                if (step == "press" || !count) {
                    QVERIFY2(QToolTip::isVisible(), qPrintable(where));
                    QVERIFY2(QToolTip::text().replace('\n', ' ') == refusal, qPrintable(where));
                }
            } else {
                QVERIFY2(edit->palette().color(QPalette::Base) == normal, qPrintable(where));
                QVERIFY2(edit->toolTip() == normalTip, qPrintable(where));
                QVERIFY2(edit->accessibleDescription().isEmpty(), qPrintable(where));
                // A refusal that was open goes with the mark.
                if (i > 0 && shows[i - 1] == 'r') QVERIFY2(!QToolTip::isVisible(), qPrintable(where));
            }
            if (count) QCOMPARE(form_->State().Count(), applied);
        }
    }

private:
    void show() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    std::unique_ptr<Form1> form_;
    PictureSurface* pic_ = nullptr;
    PaceTimer* timer_ = nullptr;
};

} // namespace
} // namespace rivuly

QTEST_MAIN(rivuly::Form1EventsTest)
#include "form1_events_test.moc"
