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
    if (stopped_ || IsActive()) return;
    ArmFor(Now() + period_);
}

void PaceTimer::Stop() {
    stopped_ = true;
    held_ = false;
    timer_.stop();
}

void PaceTimer::Fire() {
    started_ = std::max(Now(), due_);
    emit Timer();
    if (!held_ && !stopped_) ArmFor(NextDue(due_, started_, Now(), period_));
}

void PaceTimer::Release() {
    if (!held_) return;
    held_ = false;
    if (!stopped_) ArmFor(NextDue(due_, started_, Now(), period_));
}

void PaceTimer::ArmFor(nanoseconds due) {
    due_ = due;
    // Whole milliseconds, rounded up so that no tick comes early; the due
    // times themselves stay exact, so the pace averages out to the period.
    const nanoseconds wait = std::max(due - Now(), nanoseconds(0));
    timer_.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

} // namespace rivuly
