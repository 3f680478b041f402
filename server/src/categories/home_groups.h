#pragma once
// Which of the Home screen's four category groups a highlight counts toward. A group counts the
// highlights that carry at least one code of the family of the same name; one highlight can count in
// several groups, and one with no code of these four families counts only in the overall total.

#include "categories/category_codes.h"

#include <optional>
#include <span>
#include <string>

namespace lumiquill::server {

enum class HomeGroup : std::uint8_t { Productivity, Technology, Learning, Business };

// The group a family feeds, if any (seven of the eleven families feed none).
std::optional<HomeGroup> homeGroupOf(Family family);

struct HomeGroupFlags {
    bool productivity = false;
    bool technology = false;
    bool learning = false;
    bool business = false;

    bool any() const { return productivity || technology || learning || business; }
    bool operator==(const HomeGroupFlags&) const = default;
};

// The groups a highlight with these category codes counts toward; unknown codes are ignored.
HomeGroupFlags homeGroupsOf(std::span<const std::string> codes);

} // namespace lumiquill::server
