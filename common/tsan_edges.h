#pragma once

#include <utility>

// ThreadSanitizer cannot see the synchronisation inside libtbb, which is not
// built with it: that a task sees what its spawner wrote before spawning it,
// and that the spawner, once it has waited, sees what its tasks wrote. These
// mark those two edges for it, on one address per pass. Nor can it see Qt's,
// for what Qt's own threads hand to the window's (LibraryHandOver, below).
// In every other build they are nothing.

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
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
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

// What Handed gives: `task`, then a mark that hands out again at every copy
// or move of it. oneTBB copies a task into a task object of its own as it
// spawns it, after the spawner's hand-out; the mark, made after that copy of
// `task`, hands it out too, so that ThreadSanitizer sees the copy before the
// task's body reads it, however long ago the copy was made.
template <TsanEdges& edges, class Task>
class HandedTask {
public:
    explicit HandedTask(Task task) : task_(std::move(task)) {}

    template <class... Args>
    void operator()(Args&&... args) const {
        TakeOver(&edges.out);
        task_(std::forward<Args>(args)...);
        HandOver(&edges.back);
    }

private:
    struct Mark {
        Mark() = default;
        Mark(const Mark&) { HandOut(edges); }
        Mark(Mark&&) noexcept { HandOut(edges); }
        Mark& operator=(const Mark&) {
            HandOut(edges);
            return *this;
        }
        Mark& operator=(Mark&&) noexcept {
            HandOut(edges);
            return *this;
        }
    };

    Task task_;
    Mark mark_; // after task_: made once task_ is
};

// `task` as one of the pass's tasks: it takes over the hand-out before its
// body reads anything, and hands back as it ends.
template <TsanEdges& edges, class Task>
HandedTask<edges, Task> Handed(Task task) {
    return HandedTask<edges, Task>(std::move(task));
}

// While one lives, ThreadSanitizer ignores what this thread reads and
// writes, the C library calls it makes included: for memory that a
// library's own threads wrote and handed over to this one by synchronisation
// of that library's, which ThreadSanitizer cannot see, and that no thread of
// Rivuly's touches. An X event that Qt's reader thread took from libxcb and
// queued, say, or an image that Qt's painting wrote in part on its thread
// pool, as libxcb sends it.
class LibraryHandOver {
public:
    LibraryHandOver() {
#ifdef RIVULY_TSAN
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
    }
    ~LibraryHandOver() {
#ifdef RIVULY_TSAN
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    }
    LibraryHandOver(const LibraryHandOver&) = delete;
    LibraryHandOver& operator=(const LibraryHandOver&) = delete;
};

// A copy of `handed`, so handed over; what the caller does with the copy is
// seen as usual.
template <class T>
T TakeHandedCopy(const T& handed) {
    const LibraryHandOver unseen;
    return handed;
}

} // namespace rivuly
