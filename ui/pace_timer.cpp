#include "pace_timer.h"

#include <algorithm>

namespace rivuly {

using std::chrono::nanoseconds;

nanoseconds NextDue(nanoseconds due, nanoseconds started, nanoseconds finished, nanoseconds period) {
    const nanoseconds anchor = started - due > period / 2 ? started : due;
    return std::max(anchor + period, finished);
}

PaceTimer::PaceTimer(nanoseconds period, QObject* parent) : QObject(parent), period_(period) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PaceTimer::Fire);
    clock_.start();
}

void PaceTimer::Start() {
    if (timer_.isActive()) return;
    ArmFor(Now() + period_);
}

void PaceTimer::Fire() {
    const nanoseconds started = Now();
    emit Timer();
    ArmFor(NextDue(due_, std::max(started, due_), Now(), period_));
}

void PaceTimer::ArmFor(nanoseconds due) {
    due_ = due;
    // Whole milliseconds, rounded up so that no tick comes early; the due
    // times themselves stay exact, so the pace averages out to the period.
    const nanoseconds wait = std::max(due - Now(), nanoseconds(0));
    timer_.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

} // namespace rivuly
