// A thread that ends before it is waited for: the waiter sees it finished
// without sleeping on its wait condition, and destroys it. ThreadSanitizer
// reports that unless its suppressions cover Qt's own hand-over; the test
// fails on the report (halt_on_error).
#include <QThread>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

int main() {
    std::unique_ptr<QThread> thread(QThread::create([] {}));
    thread->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // long over by the time of the wait
    if (!thread->wait(std::chrono::seconds(10))) {
        std::fprintf(stderr, "the thread did not end\n");
        return 1;
    }
    thread.reset();
    return 0;
}
