#pragma once

#include "service/pending.h"

#include <optional>
#include <utility>

// The one request of a kind whose answer still counts, e.g. a screen's load: starting a request cancels
// the one it replaces, so an overtaken answer never reaches its handlers, whichever arrives first.
// clear() leaves nothing pending, for when the owner shows what it knows without asking or the answer
// no longer applies. Destroying the holder drops the handlers as well.
template <typename T>
class Latest {
public:
    Latest() = default;
    Latest(const Latest&) = delete;
    Latest& operator=(const Latest&) = delete;
    ~Latest() { clear(); }

    // Makes `request` the one that counts; register its handlers on the returned reference.
    const Pending<T>& start(Pending<T> request) {
        clear();
        current_ = std::move(request);
        return *current_;
    }

    void clear() {
        if (current_) {
            current_->cancel();
            current_.reset();
        }
    }

private:
    std::optional<Pending<T>> current_;
};
