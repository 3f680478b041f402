/*
 * Counts a caller as waiting until the predicate sees a free slot, then as running, all under one
 * mutex; each leave wakes one waiter.
 */
#include "identity/hash_slots.h"

namespace lumiquill::server::identity {

bool HashSlots::enter() {
    std::unique_lock lock(mutex_);
    if (running_ >= maxRunning_ && waiting_ >= maxWaiting_) {
        return false;
    }
    ++waiting_;
    freed_.wait(lock, [this] { return running_ < maxRunning_; });
    --waiting_;
    ++running_;
    return true;
}

void HashSlots::leave() {
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    freed_.notify_one();
}

} // namespace lumiquill::server::identity
