#pragma once

// ThreadSanitizer cannot see the synchronisation inside libtbb, which is not
// built with it: that a task sees what its spawner wrote before spawning it,
// and that the spawner, once it has waited, sees what its tasks wrote. These
// mark those two edges for it, on one address per pass; in every other build
// they are nothing.

#if defined(__SANITIZE_THREAD__)
#define RIVULY_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RIVULY_TSAN 1
#endif
#endif

#ifdef RIVULY_TSAN
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace rivuly {

// Before spawning, and as a task ends.
inline void HandOver([[maybe_unused]] const void* edge) {
#ifdef RIVULY_TSAN
    __tsan_release(const_cast<void*>(edge));
#endif
}

// As a task starts, and after waiting for the tasks.
inline void TakeOver([[maybe_unused]] const void* edge) {
#ifdef RIVULY_TSAN
    __tsan_acquire(const_cast<void*>(edge));
#endif
}

} // namespace rivuly
