#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace lumiquill::server {

// Counters that tell whether a user's records changed: bump() after a change is committed, current()
// before reading. Users share a fixed number of counters by hash, so the memory stays the same
// however many users write; a shared counter only makes a kept answer look changed when it is not.
class ChangeCounters {
public:
    std::uint64_t current(const std::string& userId) const { return slot(userId).load(); }
    void bump(const std::string& userId) { slot(userId).fetch_add(1); }

private:
    static constexpr std::size_t kSlots = 4096;

    std::atomic<std::uint64_t>& slot(const std::string& userId) const {
        return slots_[std::hash<std::string>{}(userId) % kSlots];
    }

    mutable std::array<std::atomic<std::uint64_t>, kSlots> slots_{};
};

} // namespace lumiquill::server
