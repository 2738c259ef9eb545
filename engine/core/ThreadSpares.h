// Memory a thread keeps from the pages it freed for the next one it builds.
//
// A browser builds page after page, and memory fresh from the system costs a
// page fault for every 4 KB of it (Wine's heap gives large freed blocks back
// to the system at once). Documents and layouts are made and freed on the
// window's thread; each thread has stores of its own, so none needs a lock.
#pragma once

namespace kvengine {

// Set as the first of a thread's stores goes at its end: what is freed after
// that (an object that a thread-local owns) frees its memory itself. A plain
// flag, so that it can still be read then.
inline thread_local bool t_bThreadSparesGone = false;

// The thread's store of type T, or NULL once its stores are going.
template <class T>
T* ThreadSpares()
{
    struct Holder {
        T value;
        ~Holder() { t_bThreadSparesGone = true; }
    };
    if (t_bThreadSparesGone)
        return nullptr;
    thread_local Holder holder;
    return &holder.value;
}

}  // namespace kvengine
