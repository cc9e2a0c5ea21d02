#pragma once

#include <functional>
#include <utility>

// ThreadSanitizer sees only code built with it. Qt's event queue and thread pool synchronise
// inside Qt's own libraries, which are not, so the places where our work crosses threads through
// them say so: everything a thread wrote before `release(key)` happens before whatever another
// thread does after `acquire(key)`. Outside a ThreadSanitizer build both are empty.
#if defined(__SANITIZE_THREAD__)
#define VELUNOR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELUNOR_THREAD_SANITIZER 1
#endif
#endif

#ifdef VELUNOR_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace HandOver {

inline void release([[maybe_unused]] const void* key) {
#ifdef VELUNOR_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(key));
#endif
}

inline void acquire([[maybe_unused]] const void* key) {
#ifdef VELUNOR_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(key));
#endif
}

// Work for another thread, carried through a queue we cannot see into. Its own address is
// the key: the receiving thread knows it without reading anything the sender wrote.
template <class Work> struct Carried {
    Work work;
    void operator()() {
        acquire(this);
        work();
    }
};

// `work` wrapped so that what the calling thread wrote before handing it over is visible to
// it where it runs. The wrapper lives on the heap, so moving the std::function moves only a
// pointer and the key stays put.
inline std::function<void()> carry(std::function<void()> work) {
    std::function<void()> carried = Carried<std::function<void()>>{std::move(work)};
    release(carried.target<Carried<std::function<void()>>>());
    return carried;
}

} // namespace HandOver
