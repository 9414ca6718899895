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

// The two edges of one pass over oneTBB's tasks: the hand-out to its tasks
// and the hand-back once they are waited for. An object of static storage,
// so that a task can name it before it reads a capture of its own.
struct TsanEdges {
    char out = 0;
    char back = 0;
};

// Before the pass's tasks are spawned.
inline void HandOut(TsanEdges& edges) { HandOver(&edges.out); }

// After they are waited for.
inline void TakeBack(TsanEdges& edges) { TakeOver(&edges.back); }

// `task` as one of the pass's tasks: it takes over the hand-out before its
// body reads anything, and hands back as it ends.
template <TsanEdges& edges, class Task>
auto Handed(Task task) {
    return [task](auto&&... args) {
        TakeOver(&edges.out);
        task(static_cast<decltype(args)&&>(args)...);
        HandOver(&edges.back);
    };
}

} // namespace rivuly
