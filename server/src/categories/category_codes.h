#pragma once
// The category codes a highlight can carry, in the order the summary form lists them, and the family
// each belongs to. "ALL" is a filter of the summary form, not a category, so it is not listed here.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumiquill::server {

enum class Family : std::uint8_t {
    Productivity,
    Technology,
    Business,
    Health,
    Learning,
    PersonalGrowth,
    PersonalFinance,
    Relationships,
    Creativity,
    Travel,
    Environment,
};

struct CategoryCode {
    std::string_view code;
    Family family;
};

// Families are consecutive runs of this list, so the order is the one the summary form shows.
inline constexpr std::array<CategoryCode, 56> kCategoryCodes{{
    {"TASKS_ACTIONS", Family::Productivity},
    {"METHODS_TECHNIQUES", Family::Productivity},
    {"TOOLS_RESOURCES", Family::Productivity},
    {"MINDSET_HABITS", Family::Productivity},
    {"OUTCOMES", Family::Productivity},
    {"DEVELOPMENT_CODING", Family::Technology},
    {"HARDWARE_DEVICES", Family::Technology},
    {"DATA_AI", Family::Technology},
    {"CYBERSECURITY", Family::Technology},
    {"TRENDS_INNOVATION", Family::Technology},
    {"STRATEGY_PLANNING", Family::Business},
    {"FINANCE_ACCOUNTING", Family::Business},
    {"MARKETING_SALES", Family::Business},
    {"MANAGEMENT_LEADERSHIP", Family::Business},
    {"OPERATIONS_LOGISTICS", Family::Business},
    {"PHYSICAL_HEALTH", Family::Health},
    {"MENTAL_HEALTH", Family::Health},
    {"WELLNESS_LIFESTYLE", Family::Health},
    {"MEDICAL_SCIENTIFIC", Family::Health},
    {"SPECIFIC_AREAS", Family::Learning},
    {"CONCEPTS_THEORIES", Family::Learning},
    {"STUDY_MEMORIZATION", Family::Learning},
    {"SKILLS_DEVELOPMENT", Family::Learning},
    {"RESOURCES_MATERIALS", Family::Learning},
    {"UNDERSTANDING_APPLICATION", Family::Learning},
    {"SUBJECT_SPECIFIC", Family::Learning},
    {"SELF_AWARENESS", Family::PersonalGrowth},
    {"GOAL_SETTING_ACHIEVEMENT", Family::PersonalGrowth},
    {"EMOTIONAL_INTELLIGENCE", Family::PersonalGrowth},
    {"MINDSET_GROWTH", Family::PersonalGrowth},
    {"HABITS_ROUTINES", Family::PersonalGrowth},
    {"PERSONAL_FINANCE", Family::PersonalFinance},
    {"INVESTING", Family::PersonalFinance},
    {"FINANCIAL_LITERACY", Family::PersonalFinance},
    {"RETIREMENT_PLANNING", Family::PersonalFinance},
    {"TAXES", Family::PersonalFinance},
    {"INTERPERSONAL_RELATIONSHIPS", Family::Relationships},
    {"COMMUNICATION_SKILLS", Family::Relationships},
    {"CONFLICT_RESOLUTION", Family::Relationships},
    {"RELATIONSHIP_BUILDING", Family::Relationships},
    {"FEEDBACK", Family::Relationships},
    {"CREATIVE_PROCESS", Family::Creativity},
    {"ART_FORMS", Family::Creativity},
    {"ARTISTIC_TECHNIQUES", Family::Creativity},
    {"ART_APPRECIATION", Family::Creativity},
    {"EXPRESSION", Family::Creativity},
    {"TRAVEL_PLANNING", Family::Travel},
    {"CULTURAL_EXPERIENCES", Family::Travel},
    {"EXPLORATION_ADVENTURE", Family::Travel},
    {"DESTINATION_SPECIFIC", Family::Travel},
    {"TRAVEL_TIPS", Family::Travel},
    {"ENVIRONMENTAL_ISSUES", Family::Environment},
    {"ECO_FRIENDLY_PRACTICES", Family::Environment},
    {"CONSERVATION_EFFORTS", Family::Environment},
    {"POLICY_ADVOCACY", Family::Environment},
    {"PERSONAL_IMPACT", Family::Environment},
}};

// Position of a code in kCategoryCodes; nullopt for anything else ("ALL" included). Usable at compile time.
constexpr std::optional<std::size_t> categoryIndex(std::string_view code) {
    for (std::size_t i = 0; i < kCategoryCodes.size(); ++i) {
        if (kCategoryCodes[i].code == code) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<Family> familyOf(std::string_view code);

// Lower-case name of a family ("personal growth"), for logs and test output.
std::string_view familyName(Family family);

} // namespace lumiquill::server
