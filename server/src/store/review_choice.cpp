#include "store/review_choice.h"

#include "store/review_schedule.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace lumiquill::server {
namespace {

// splitmix64: small, and the same numbers everywhere, which the standard distributions do not promise.
class SeededNumbers {
public:
    explicit SeededNumbers(std::uint64_t seed)
        : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

private:
    std::uint64_t state_;
};

enum class Standing { NeverReviewed, Due, NotYetDue, RecentlyShown };

struct Ranked {
    std::string id;
    Standing standing = Standing::NeverReviewed;
    int daysUntilDue = 0;      // negative when overdue
    std::uint64_t shuffle = 0; // orders the otherwise equal by the seed
};

struct SourceGroup {
    std::vector<Ranked> highlights; // best first
    std::size_t next = 0;           // the first not taken
    int taken = 0;
    int quota = 0;
};

Ranked rank(const ReviewCandidate& candidate, const std::string& today, SeededNumbers& numbers) {
    Ranked ranked{candidate.id, Standing::NeverReviewed, 0, numbers.next()};
    const ReviewState& state = candidate.state;
    const auto shownAgo = state.lastShownDay ? daysBetween(*state.lastShownDay, today) : std::nullopt;
    const auto untilDue = state.dueDay ? daysBetween(today, *state.dueDay) : std::nullopt;
    ranked.daysUntilDue = untilDue.value_or(0);
    if (shownAgo && *shownAgo >= 0 && *shownAgo <= kReviewRestDays) {
        ranked.standing = Standing::RecentlyShown;
    } else if (!state.lastAnswer || !untilDue) {
        ranked.standing = Standing::NeverReviewed;
    } else {
        ranked.standing = *untilDue <= 0 ? Standing::Due : Standing::NotYetDue;
    }
    return ranked;
}

bool better(const Ranked& a, const Ranked& b) {
    return std::tie(a.standing, a.daysUntilDue, a.shuffle, a.id) <
           std::tie(b.standing, b.daysUntilDue, b.shuffle, b.id);
}

// Draws a source by its weight (its number of candidates) among those `open` admits, takes its best
// candidate left, and says whether there was one to take.
template <typename Open>
bool drawOne(std::vector<SourceGroup>& groups, SeededNumbers& numbers, std::vector<std::string>& chosen,
             Open open) {
    std::uint64_t total = 0;
    for (const SourceGroup& group : groups) {
        if (open(group)) {
            total += group.highlights.size();
        }
    }
    if (total == 0) {
        return false;
    }
    std::uint64_t pick = numbers.below(total);
    for (SourceGroup& group : groups) {
        if (!open(group)) {
            continue;
        }
        if (pick < group.highlights.size()) {
            chosen.push_back(group.highlights[group.next].id);
            ++group.next;
            ++group.taken;
            return true;
        }
        pick -= group.highlights.size();
    }
    return false;
}

} // namespace

std::vector<std::string> chooseReview(const std::vector<ReviewCandidate>& candidates, int size,
                                      std::uint64_t seed, const std::string& today) {
    SeededNumbers numbers(seed);
    std::vector<const ReviewCandidate*> ordered;
    for (const ReviewCandidate& candidate : candidates) {
        if (!candidate.state.discarded) {
            ordered.push_back(&candidate);
        }
    }
    // The store's order must not matter: the shuffle numbers are dealt in the order of the ids.
    std::sort(ordered.begin(), ordered.end(),
              [](const ReviewCandidate* a, const ReviewCandidate* b) { return a->id < b->id; });
    std::map<std::string, SourceGroup> bySource;
    for (const ReviewCandidate* candidate : ordered) {
        bySource[candidate->source.value_or("")].highlights.push_back(rank(*candidate, today, numbers));
    }
    std::vector<SourceGroup> groups;
    for (auto& [source, group] : bySource) {
        std::sort(group.highlights.begin(), group.highlights.end(), better);
        // The share of the places rounded up, in integers so that 30 of 100 in ten places is three.
        const std::size_t places = group.highlights.size() * static_cast<std::size_t>(std::max(size, 0));
        group.quota = std::max(1, static_cast<int>((places + ordered.size() - 1) / ordered.size()));
        groups.push_back(std::move(group));
    }

    std::vector<std::string> chosen;
    const auto left = [](const SourceGroup& group) { return group.next < group.highlights.size(); };
    const auto rested = [&](const SourceGroup& group) {
        return left(group) && group.highlights[group.next].standing != Standing::RecentlyShown;
    };
    // First each source up to its share, then the places its shares left, and only then the
    // highlights shown lately.
    const auto withinShare = [&](const SourceGroup& group) {
        return rested(group) && group.taken < group.quota;
    };
    while (static_cast<int>(chosen.size()) < size && drawOne(groups, numbers, chosen, withinShare)) {
    }
    while (static_cast<int>(chosen.size()) < size && drawOne(groups, numbers, chosen, rested)) {
    }
    while (static_cast<int>(chosen.size()) < size && drawOne(groups, numbers, chosen, left)) {
    }
    return chosen;
}

std::uint64_t reviewSeed(const std::string& userId, const std::string& day) {
    // FNV-1a over the user, a separator no id holds, and the day.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    const auto add = [&hash](unsigned char c) {
        hash ^= c;
        hash *= 0x100000001B3ULL;
    };
    for (const char c : userId) {
        add(static_cast<unsigned char>(c));
    }
    add(0);
    for (const char c : day) {
        add(static_cast<unsigned char>(c));
    }
    return hash;
}

} // namespace lumiquill::server
