/*
 * Holds the fixed code lists of the request form and turns a code into its label. The codes and
 * their order are plain data; labels are derived on demand by toStartCase(), so a new code needs
 * no label of its own.
 */
#include "screens/summaries/summary_request_options.h"

#include "core/helper_text.h"

namespace summary_request_options {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList& typeCodes() {
    static const QStringList codes{
        QStringLiteral("AUTO"),        QStringLiteral("TASKS"),    QStringLiteral("NEWS"),
        QStringLiteral("EXAMPLES"),    QStringLiteral("MEETINGS"), QStringLiteral("ACTIVITY"),
        QStringLiteral("PERFORMANCE"), QStringLiteral("ISSUES"),   QStringLiteral("ANNOUNCEMENTS"),
        QStringLiteral("ALERTS"),      QStringLiteral("INSIGHTS")};
    return codes;
}

const QStringList& categoryCodes() {
    // The adjacent literals join into one string that is split at single spaces. Each piece but
    // the last must therefore end with a space, or two codes would fuse into one; a doubled space
    // would add an empty code.
    static const QStringList codes =
        QStringLiteral(
            "ALL TASKS_ACTIONS METHODS_TECHNIQUES TOOLS_RESOURCES MINDSET_HABITS OUTCOMES DEVELOPMENT_CODING "
            "HARDWARE_DEVICES DATA_AI CYBERSECURITY TRENDS_INNOVATION STRATEGY_PLANNING FINANCE_ACCOUNTING "
            "MARKETING_SALES MANAGEMENT_LEADERSHIP OPERATIONS_LOGISTICS PHYSICAL_HEALTH MENTAL_HEALTH "
            "WELLNESS_LIFESTYLE MEDICAL_SCIENTIFIC SPECIFIC_AREAS CONCEPTS_THEORIES STUDY_MEMORIZATION "
            "SKILLS_DEVELOPMENT RESOURCES_MATERIALS UNDERSTANDING_APPLICATION SUBJECT_SPECIFIC "
            "SELF_AWARENESS "
            "GOAL_SETTING_ACHIEVEMENT EMOTIONAL_INTELLIGENCE MINDSET_GROWTH HABITS_ROUTINES PERSONAL_FINANCE "
            "INVESTING FINANCIAL_LITERACY RETIREMENT_PLANNING TAXES INTERPERSONAL_RELATIONSHIPS "
            "COMMUNICATION_SKILLS CONFLICT_RESOLUTION RELATIONSHIP_BUILDING FEEDBACK CREATIVE_PROCESS "
            "ART_FORMS "
            "ARTISTIC_TECHNIQUES ART_APPRECIATION EXPRESSION TRAVEL_PLANNING CULTURAL_EXPERIENCES "
            "EXPLORATION_ADVENTURE DESTINATION_SPECIFIC TRAVEL_TIPS ENVIRONMENTAL_ISSUES "
            "ECO_FRIENDLY_PRACTICES "
            "CONSERVATION_EFFORTS POLICY_ADVOCACY PERSONAL_IMPACT")
            .split(QLatin1Char(' '));
    return codes;
}

QString typeLabel(const QString& code) {
    return toStartCase(code);
}

// "STUDY_MEMORIZATION" reads "Study And Memorization".
QString categoryLabel(const QString& code) {
    return toStartCase(code, QStringLiteral(" and "));
}

} // namespace summary_request_options
