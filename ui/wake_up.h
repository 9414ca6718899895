#pragma once

#include <QObject>

class QSocketNotifier;

namespace rivuly {

// Tells the thread that owns it, from any thread, that something is ready:
// Post writes to an eventfd that the owner's event loop watches, and Woken
// comes on the owner's thread, once for any number of Posts before it. Unlike
// a queued call it touches none of Qt's data from the posting thread, so it
// is safe from a thread Qt knows nothing of (a oneTBB worker), and
// ThreadSanitizer sees the hand-over: a write to a descriptor, then its read.
class WakeUp : public QObject {
    Q_OBJECT

public:
    explicit WakeUp(QObject* parent = nullptr);
    ~WakeUp() override;
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    // From any thread.
    void Post();

signals:
    void Woken();

private:
    void Take();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace rivuly
