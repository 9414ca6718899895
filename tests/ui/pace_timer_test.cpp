#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <thread>
#include <vector>

#include "ui/pace_timer.h"

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace rivuly {
namespace {

// The schedule's rules hold for any period; this one is not the window's, so
// that nothing here restates it.
constexpr nanoseconds P = 16ms;

class PaceTimerTest : public QObject {
    Q_OBJECT

private slots:
    void paceIsSixtyFourTicksASecond() { QCOMPARE(64 * kTickPeriod, nanoseconds(1s)); }

    void nextDue_data() {
        QTest::addColumn<qint64>("due");
        QTest::addColumn<qint64>("started");
        QTest::addColumn<qint64>("finished");
        QTest::addColumn<qint64>("next");
        const qint64 p = P.count();
        const qint64 ms = nanoseconds(1ms).count();
        QTest::newRow("on time, quick work") << 0ll << 0ll << ms << p;
        QTest::newRow("a little late keeps the schedule") << 0ll << 3 * ms << 4 * ms << p;
        QTest::newRow("exactly half a period late keeps it") << 0ll << p / 2 << p / 2 + ms << p;
        QTest::newRow("more than half late moves it on") << 0ll << p / 2 + 1 << p / 2 + ms << p / 2 + 1 + p;
        QTest::newRow("overrunning work delays the next") << 0ll << 0ll << 20 * ms << 20 * ms;
        QTest::newRow("late and overrunning") << 0ll << 10 * ms << 40 * ms << 40 * ms;
        QTest::newRow("late by many periods: no catching up") << 10 * p << 15 * p << 15 * p + ms << 16 * p;
    }

    void nextDue() {
        QFETCH(qint64, due);
        QFETCH(qint64, started);
        QFETCH(qint64, finished);
        QFETCH(qint64, next);
        QCOMPARE(NextDue(nanoseconds(due), nanoseconds(started), nanoseconds(finished), P).count(), next);
    }

    // Whatever the lateness of delivery and the length of the work, two tick
    // starts are at least half a period apart; delivered on time, 64 ticks
    // take exactly 64 periods.
    void ticksNeverBunchUp() {
        constexpr std::array<nanoseconds, 8> lateness{0ns, 1ms, 7ms, 8ms, 9ms, 30ms, 0ns, 15ms};
        constexpr std::array<nanoseconds, 5> work{1ms, 0ns, 14ms, 25ms, 3ms};
        nanoseconds due = 0ns;
        nanoseconds lastStart = -1s;
        for (int i = 0; i < 200; ++i) {
            const nanoseconds started = due + lateness[i % lateness.size()];
            const nanoseconds finished = started + work[i % work.size()];
            QVERIFY2(started - lastStart >= P / 2, qPrintable(QStringLiteral("tick %1").arg(i)));
            lastStart = started;
            due = NextDue(due, started, finished, P);
            QVERIFY(due >= finished);
        }

        due = 0ns;
        for (int i = 0; i < 64; ++i) due = NextDue(due, due, due + 2ms, P);
        QCOMPARE(due, 64 * P);
    }

    void startSwitchesOn() {
        PaceTimer timer(P);
        QVERIFY(!timer.IsActive());
        QCOMPARE(timer.Period(), P);
        timer.Start();
        QVERIFY(timer.IsActive());
    }

    // A second Start keeps the first one's due time. The event loop does not
    // run between the two, so the first tick cannot come before the second
    // Start; a timer that re-armed there could not tick until a whole period
    // after it, while this one ticks about when the first Start set it.
    void secondStartKeepsTheSchedule() {
        constexpr nanoseconds period = 600ms;
        PaceTimer timer(period);
        QSignalSpy ticks(&timer, &PaceTimer::Timer);
        QElapsedTimer clock;
        clock.start();
        timer.Start();
        std::this_thread::sleep_for(400ms);
        const nanoseconds secondStart(clock.nsecsElapsed());
        timer.Start();
        QVERIFY(timer.IsActive());
        QVERIFY(ticks.wait(5000));
        const nanoseconds ticked(clock.nsecsElapsed());
        QCOMPARE(ticks.count(), 1);
        QVERIFY2(ticked < secondStart + period,
                 qPrintable(QStringLiteral("ticked %1 ms after the first Start, the second at %2 ms")
                                .arg(ticked.count() / 1'000'000)
                                .arg(secondStart.count() / 1'000'000)));
    }

    // Each tick is one signal, and the timer re-arms itself after it.
    void ticksRepeat() {
        PaceTimer timer(P);
        QSignalSpy ticks(&timer, &PaceTimer::Timer);
        timer.Start();
        QVERIFY(ticks.wait(2000));
        QCOMPARE(ticks.count(), 1);
        QVERIFY(ticks.wait(2000));
        QVERIFY(timer.IsActive());
    }

    // A held tick lasts until Release: however long that takes, no tick
    // comes in between and none is owed after: the next comes no sooner than
    // the release, and the one after it half a period later at the least.
    void aHeldTickHoldsTheNext() {
        PaceTimer timer(P);
        QElapsedTimer clock;
        clock.start();
        std::vector<nanoseconds> starts;
        connect(&timer, &PaceTimer::Timer, &timer, [&] {
            starts.push_back(nanoseconds(clock.nsecsElapsed()));
            if (starts.size() == 1) timer.Hold();
        });
        timer.Start();
        QTRY_COMPARE_WITH_TIMEOUT(starts.size(), std::size_t{1}, 2000);
        QTest::qWait(10 * 16); // ten periods held
        QCOMPARE(starts.size(), std::size_t{1});
        QVERIFY(timer.IsActive());
        const nanoseconds released(clock.nsecsElapsed());
        timer.Release();
        timer.Release(); // a second release of one tick does nothing
        QTRY_VERIFY_WITH_TIMEOUT(starts.size() >= 3, 2000);
        QVERIFY(starts[1] >= released);
        QVERIFY(starts[2] - starts[1] >= P / 2);
    }

    // Stop is for good, held tick or not: no tick after, and neither Start
    // nor Release brings one.
    void stopIsForGood_data() {
        QTest::addColumn<bool>("held");
        QTest::newRow("between ticks") << false;
        QTest::newRow("in a held tick") << true;
    }

    void stopIsForGood() {
        QFETCH(bool, held);
        PaceTimer timer(P);
        int ticks = 0;
        connect(&timer, &PaceTimer::Timer, &timer, [&] {
            ++ticks;
            if (held) timer.Hold();
        });
        timer.Start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 2000);
        timer.Stop();
        const int stoppedAt = ticks;
        QVERIFY(!timer.IsActive());
        timer.Release();
        timer.Start();
        QVERIFY(!timer.IsActive());
        QTest::qWait(5 * 16);
        QCOMPARE(ticks, stoppedAt);
    }
};

} // namespace
} // namespace rivuly

QTEST_MAIN(rivuly::PaceTimerTest)
#include "pace_timer_test.moc"
