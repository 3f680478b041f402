#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace lumiquill::server {

// Answer bodies kept by key together with the version of the data they were built from; an answer is
// given back only for the same version. Bounded in bytes: the least recently used go first, and a body
// larger than a sixteenth of the bound is not kept. Safe to share between threads.
class AnswerCache {
public:
    explicit AnswerCache(std::size_t maxBytes);

    std::optional<std::string> find(const std::string& key, std::uint64_t version);
    void keep(const std::string& key, std::uint64_t version, std::string body);
    std::size_t bytes() const;

private:
    struct Entry {
        std::string key;
        std::uint64_t version;
        std::string body;
    };
    using Entries = std::list<Entry>; // most recently used first

    void drop(Entries::iterator entry);

    const std::size_t maxBytes_;
    mutable std::mutex mutex_;
    Entries entries_;
    std::unordered_map<std::string, Entries::iterator> byKey_;
    std::size_t bytes_ = 0;
};

} // namespace lumiquill::server
