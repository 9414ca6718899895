#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace rivuly {

// The animation's pace: 64 ticks a second, one every 15.625 ms. That is the
// resolution at which a classic desktop timer delivers a 1 ms interval, so
// the swarm moves at the speed it was tuned for, and at the same speed on
// every machine rather than as fast as the machine's timer allows.
inline constexpr std::chrono::nanoseconds kTickPeriod{15'625'000};

// When the next tick falls due. `due` is when the last tick fell due,
// `started` and `finished` when its work began and ended. A tick that starts
// late by more than half a period moves the schedule on from its start, and a
// tick whose work overruns delays the next, so ticks never bunch up to catch
// up: two tick starts are always at least half a period apart.
/* due <= started <= finished, period > 0 */
std::chrono::nanoseconds NextDue(std::chrono::nanoseconds due, std::chrono::nanoseconds started,
                                 std::chrono::nanoseconds finished, std::chrono::nanoseconds period);

// A timer that ticks at a steady pace on the window's thread. It wakes once
// per tick: a single-shot precise timer, re-armed for the next due time
// after each tick's work. A tick whose work goes on after its event (Hold)
// is not over until Release: no tick starts in between, and none is owed for
// the time it took.
class PaceTimer : public QObject {
    Q_OBJECT

public:
    explicit PaceTimer(std::chrono::nanoseconds period, QObject* parent = nullptr);

    // Switches the timer on; the first tick falls due one period later.
    // Switching on a running timer leaves its schedule alone.
    void Start();
    // For good: no tick comes after, and Start does nothing.
    void Stop();
    bool IsActive() const { return timer_.isActive() || held_; }
    // Called by a receiver of Timer: the tick's work goes on after the event,
    // until Release, which schedules the next tick as the tick's end would.
    void Hold() { held_ = true; }
    void Release();
    std::chrono::nanoseconds Period() const { return period_; }

signals:
    // One tick; the next is scheduled once every receiver has returned.
    void Timer();

private:
    void Fire();
    void ArmFor(std::chrono::nanoseconds due);
    std::chrono::nanoseconds Now() const { return std::chrono::nanoseconds(clock_.nsecsElapsed()); }

    std::chrono::nanoseconds period_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::chrono::nanoseconds due_{0};
    std::chrono::nanoseconds started_{0}; // of the tick held
    bool held_ = false;
    bool stopped_ = false;
};

} // namespace rivuly
