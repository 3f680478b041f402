/*
 * Maps a code to its family through its position in kCategoryCodes, and a family to its printable
 * name.
 */
#include "categories/category_codes.h"

namespace lumiquill::server {

std::optional<Family> familyOf(std::string_view code) {
    const auto index = categoryIndex(code);
    if (!index) {
        return std::nullopt;
    }
    return kCategoryCodes[*index].family;
}

std::string_view familyName(Family family) {
    // Indexed by the enumerator's value, so the names must keep Family's order.
    static constexpr std::array<std::string_view, 11> kNames{
        "productivity",     "technology",    "business",   "health", "learning",    "personal growth",
        "personal finance", "relationships", "creativity", "travel", "environment",
    };
    return kNames[static_cast<std::size_t>(family)];
}

} // namespace lumiquill::server
