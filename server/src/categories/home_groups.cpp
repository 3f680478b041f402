/*
 * Reduces a highlight's category codes to Home screen flags: each code is resolved to a family,
 * the family to a group, and the group to the flag it sets.
 */
#include "categories/home_groups.h"

namespace lumiquill::server {

std::optional<HomeGroup> homeGroupOf(Family family) {
    switch (family) {
    case Family::Productivity:
        return HomeGroup::Productivity;
    case Family::Technology:
        return HomeGroup::Technology;
    case Family::Learning:
        return HomeGroup::Learning;
    case Family::Business:
        return HomeGroup::Business;
    default:
        return std::nullopt;
    }
}

HomeGroupFlags homeGroupsOf(std::span<const std::string> codes) {
    // Indexed by HomeGroup's value, so the order must match that enum.
    static constexpr bool HomeGroupFlags::*kFlagOf[] = {&HomeGroupFlags::productivity,
                                                        &HomeGroupFlags::technology,
                                                        &HomeGroupFlags::learning, &HomeGroupFlags::business};
    HomeGroupFlags flags;
    for (const auto& code : codes) {
        const auto family = familyOf(code);
        // "PHYSICAL_HEALTH" gives Family::Health, which has no group, so it is skipped just like
        // an unknown code.
        const auto group = family ? homeGroupOf(*family) : std::nullopt;
        if (!group) {
            continue;
        }
        flags.*kFlagOf[static_cast<std::size_t>(*group)] = true;
    }
    return flags;
}

} // namespace lumiquill::server
