// The workers' wake-up of the window's thread, on GoogleTest with Qt Core
// alone, so that it runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>
#include <vector>

#include "ui/wake_up.h"

namespace rivuly {
namespace {

// What a thread Qt knows nothing of wrote before its Post is there for the
// owner's thread when Woken comes: ThreadSanitizer sees the hand-over.
TEST(WakeUp, HandsOverWhatThePosterWrote) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    WakeUp wake;
    std::vector<int> written;
    std::size_t seen = 0;
    QObject::connect(&wake, &WakeUp::Woken, &app, [&] {
        seen = written.size();
        QCoreApplication::quit();
    });
    std::thread poster([&] {
        for (int i = 0; i < 1000; ++i) written.push_back(i);
        wake.Post();
    });
    QCoreApplication::exec();
    poster.join();
    EXPECT_EQ(seen, 1000u);
}

// Posts that come before the owner's thread looks bring one Woken, and a
// Post after it another.
TEST(WakeUp, PostsBeforeALookBringOneWoken) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    WakeUp wake;
    int woken = 0;
    QObject::connect(&wake, &WakeUp::Woken, &app, [&] { ++woken; });
    for (int post = 0; post < 3; ++post) wake.Post();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(woken, 1);
    wake.Post();
    QCoreApplication::processEvents();
    EXPECT_EQ(woken, 2);
}

} // namespace
} // namespace rivuly
