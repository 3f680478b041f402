#pragma once
// Bounds the password hashes running at once. Each Argon2id hash takes tens of milliseconds of one
// core and tens of MiB: a few run, a few more wait for a slot, and any beyond that are turned away
// at once, so sign-ins can never occupy every request thread.

#include <condition_variable>
#include <mutex>

namespace lumiquill::server::identity {

class HashSlots {
public:
    HashSlots(int running, int waiting)
        : maxRunning_(running)
        , maxWaiting_(waiting) {}

    // Holds a slot while it lives.
    class Slot {
    public:
        explicit Slot(HashSlots& owner)
            : owner_(owner) {}
        ~Slot() { owner_.leave(); }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        HashSlots& owner_;
    };

    // False when too many already wait; else waits for a slot, which the caller then holds in a Slot.
    bool enter();

private:
    void leave();

    const int maxRunning_;
    const int maxWaiting_;
    int running_ = 0;
    int waiting_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
};

} // namespace lumiquill::server::identity
