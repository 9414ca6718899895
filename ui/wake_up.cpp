#include "wake_up.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace rivuly {

WakeUp::WakeUp(QObject* parent) : QObject(parent), fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) return; // out of descriptors: Post falls back on a queued call
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &WakeUp::Take);
}

WakeUp::~WakeUp() {
    delete notifier_;
    if (fd_ >= 0) close(fd_);
}

void WakeUp::Post() {
    if (fd_ < 0) {
        QMetaObject::invokeMethod(this, &WakeUp::Woken, Qt::QueuedConnection);
        return;
    }
    const std::uint64_t one = 1;
    // Only a counter at its limit refuses a write, and then a wake-up is
    // pending anyway.
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

void WakeUp::Take() {
    std::uint64_t posts = 0;
    if (read(fd_, &posts, sizeof posts) != static_cast<ssize_t>(sizeof posts)) return;
    emit Woken();
}

} // namespace rivuly
