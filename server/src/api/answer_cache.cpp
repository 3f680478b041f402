/*
 * Keeps answer bodies in memory under a byte limit, dropping the least recently used first. A list
 * holds the entries, newest use in front, and a map finds them by key; one mutex guards both and
 * the byte count. An entry found with another version is dropped and counts as a miss.
 */
#include "api/answer_cache.h"

namespace lumiquill::server {
namespace {

std::size_t costOf(const std::string& key, const std::string& body) {
    return 2 * key.size() + body.size() + 64; // the key is held twice; 64 for the bookkeeping
}

} // namespace

AnswerCache::AnswerCache(std::size_t maxBytes)
    : maxBytes_(maxBytes) {}

std::optional<std::string> AnswerCache::find(const std::string& key, std::uint64_t version) {
    std::lock_guard lock(mutex_);
    const auto found = byKey_.find(key);
    if (found == byKey_.end()) {
        return std::nullopt;
    }
    if (found->second->version != version) {
        drop(found->second);
        return std::nullopt;
    }
    // splice() moves the node without invalidating its iterator, so the map stays correct.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->body;
}

void AnswerCache::keep(const std::string& key, std::uint64_t version, std::string body) {
    const std::size_t cost = costOf(key, body);
    // One answer may take at most a sixteenth of the limit, so it cannot push out many others.
    if (cost > maxBytes_ / 16) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (const auto found = byKey_.find(key); found != byKey_.end()) {
        drop(found->second);
    }
    while (!entries_.empty() && bytes_ + cost > maxBytes_) {
        drop(std::prev(entries_.end()));
    }
    entries_.push_front(Entry{key, version, std::move(body)});
    byKey_.emplace(key, entries_.begin());
    bytes_ += cost;
}

std::size_t AnswerCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

// The caller must hold the mutex.
void AnswerCache::drop(Entries::iterator entry) {
    bytes_ -= costOf(entry->key, entry->body);
    byKey_.erase(entry->key);
    entries_.erase(entry);
}

} // namespace lumiquill::server
