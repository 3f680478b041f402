// Accuracy of the classifier on realistic highlights, each labelled by hand with its family and, where
// one code clearly fits, that code.

#include "categorizer/lexicon_classifier.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace lumiquill::server {
namespace {

// One row of the table below. Both views point at string literals, which live as long as the
// program, so a row owns nothing and the table can be constexpr. A row built from a temporary
// std::string would be left with a dangling view.
struct Labelled {
    // Goes to categorize() whole, and its first 50 bytes identify the row in the list of misses.
    // Rows that start with the same words would be hard to tell apart there, so give a new passage
    // an opening of its own.
    std::string_view text;
    // Must be the family that familyOf() gives for the row's code, since the loop compares the two
    // fields separately. With Family::Health and "TAXES" in one row, the answer TAXES would count
    // as a code hit and a family miss at the same time.
    Family family;
    // Compared as plain text with the first answer. A misspelled code still compiles and then
    // can't match, which lowers the printed code figure without failing the test, so copy the
    // spelling from kCategoryCodes.
    std::string_view code; // empty when several codes of the family fit equally
};

// There are 94 rows, 8 or 9 for each family, so one row is worth about one percentage point and no
// family dominates the result. A family missed completely costs at most 9 rows, which is less than
// the 18 misses the floor allows; the printed misses show such a cluster where the total does not.
// Codes need not all appear here: SPECIFIC_AREAS, for one, labels no row. When adding rows, keep
// the families balanced, or the overall figure starts to describe the largest family.
constexpr Labelled kPassages[] = {
    // productivity
    {"Write down the three most important tasks for tomorrow before you leave work, and put the deadline "
     "next "
     "to each one so the checklist tells you what to finish first.",
     Family::Productivity, "TASKS_ACTIONS"},
    {"The Pomodoro technique splits work into 25-minute intervals separated by short breaks. Combined with "
     "time blocking on a calendar, it protects long stretches for deep work.",
     Family::Productivity, "METHODS_TECHNIQUES"},
    {"Procrastination is rarely about laziness. It is an emotional response to a task we dread, and "
     "discipline grows from removing distractions rather than from sheer willpower.",
     Family::Productivity, "MINDSET_HABITS"},
    {"I moved my whole workflow into one planner app with templates for weekly reviews; the tracker shows "
     "which projects are stalled.",
     Family::Productivity, "TOOLS_RESOURCES"},
    // technology
    {"Refactoring the legacy Python code base took two sprints. We added unit tests first, then split the "
     "huge functions and fixed the bugs the compiler warnings pointed at.",
     Family::Technology, "DEVELOPMENT_CODING"},
    {"Large language models are trained on massive datasets; the neural network learns statistical patterns "
     "in the data rather than facts, which is why machine learning systems hallucinate.",
     Family::Technology, "DATA_AI"},
    {"The phishing email looked genuine, but the link led to a fake login page that harvested passwords. "
     "Enable two-factor authentication and never reuse credentials.",
     Family::Technology, "CYBERSECURITY"},
    {"The new laptop's processor and GPU share one chip, so the battery lasts twice as long and the fan "
     "never "
     "spins up under load.",
     Family::Technology, "HARDWARE_DEVICES"},
    // business
    {"A sound strategy starts by choosing where not to compete. Map your competitors, find the segment where "
     "your competitive advantage is real, and build the roadmap around it.",
     Family::Business, "STRATEGY_PLANNING"},
    {"Revenue grew 20% but profit margins shrank because operating expenses rose faster; the cash flow "
     "statement shows the company is funding growth with debt.",
     Family::Business, "FINANCE_ACCOUNTING"},
    {"Great leaders delegate outcomes, not tasks. A manager who trusts the team and holds people accountable "
     "builds a culture where employees take ownership.",
     Family::Business, "MANAGEMENT_LEADERSHIP"},
    {"Our marketing campaign doubled conversions once we rewrote the landing page for one audience and "
     "tightened the sales funnel around a single offer to customers.",
     Family::Business, "MARKETING_SALES"},
    // health
    {"Strength training twice a week preserves muscle as we age, and even a short cardio workout lowers "
     "blood pressure and resting heart rate.",
     Family::Health, "PHYSICAL_HEALTH"},
    {"Chronic stress and burnout often show up as anxiety and low mood long before we name them; talking to "
     "a "
     "therapist early makes recovery much faster.",
     Family::Health, "MENTAL_HEALTH"},
    {"Ten minutes of meditation before bed and a fixed sleep schedule did more for my wellbeing than any "
     "supplement; mindfulness is a lifestyle, not a technique.",
     Family::Health, "WELLNESS_LIFESTYLE"},
    {"In the clinical trial, patients who received the vaccine had a 90% lower risk of severe disease, and "
     "doctors reported few symptoms beyond a sore arm.",
     Family::Health, "MEDICAL_SCIENTIFIC"},
    // learning
    {"Spaced repetition with flashcards beats cramming: reviewing material just before you forget it moves "
     "it into long-term memory, so studying for the exam takes less time.",
     Family::Learning, "STUDY_MEMORIZATION"},
    {"Deliberate practice means working at the edge of your ability with immediate correction; ten thousand "
     "hours of comfortable repetition does not build mastery of a skill.",
     Family::Learning, "SKILLS_DEVELOPMENT"},
    {"Calculus is the mathematics of change: derivatives describe rates and integrals accumulate them, which "
     "is why physics relies on both.",
     Family::Learning, "SUBJECT_SPECIFIC"},
    {"You only understand a concept when you can apply it to a real-world problem and explain it with a "
     "concrete example of your own.",
     Family::Learning, "UNDERSTANDING_APPLICATION"},
    // personal growth
    {"Set goals you can measure: a milestone every month keeps the long-term ambition visible and turns "
     "achievement into a series of small wins.",
     Family::PersonalGrowth, "GOAL_SETTING_ACHIEVEMENT"},
    {"People with a growth mindset see failure as information. Setbacks are a challenge to learn from, and "
     "resilience is built one mistake at a time.",
     Family::PersonalGrowth, "MINDSET_GROWTH"},
    {"Habits form when a cue, a routine and a reward repeat; stack a new habit onto an existing daily "
     "routine "
     "so it runs on autopilot.",
     Family::PersonalGrowth, "HABITS_ROUTINES"},
    {"Empathy starts with naming your own emotions. Emotional intelligence is the skill of noticing anger or "
     "frustration before it decides for you.",
     Family::PersonalGrowth, "EMOTIONAL_INTELLIGENCE"},
    // personal finance
    {"Build an emergency fund of three months of expenses before paying extra on debt, and keep your budget "
     "simple enough to check every payday.",
     Family::PersonalFinance, "PERSONAL_FINANCE"},
    {"Low-cost index funds beat most actively managed portfolios; diversification and reinvested dividends "
     "do the heavy lifting for a patient investor.",
     Family::PersonalFinance, "INVESTING"},
    {"If you retire at 60, your pension and annuity payments have to cover thirty years, so the retirement "
     "savings rate in your forties matters most.",
     Family::PersonalFinance, "RETIREMENT_PLANNING"},
    {"Itemise deductions only if they exceed the standard deduction; keep receipts, because the tax return "
     "can be audited for three years.",
     Family::PersonalFinance, "TAXES"},
    // relationships
    {"Active listening means hearing the whole message before you answer; in a conversation, ask a question "
     "back instead of preparing your reply.",
     Family::Relationships, "COMMUNICATION_SKILLS"},
    {"When a disagreement escalates, name the tension, look for common ground and agree on a compromise "
     "instead of trying to win the argument.",
     Family::Relationships, "CONFLICT_RESOLUTION"},
    {"Give feedback that is specific and constructive: praise the effort in public and keep criticism for a "
     "private conversation.",
     Family::Relationships, "FEEDBACK"},
    {"Strong friendships and a close family are the best predictor of happiness in old age; a marriage "
     "thrives "
     "on trust and small daily gestures of love.",
     Family::Relationships, "INTERPERSONAL_RELATIONSHIPS"},
    // creativity
    {"Creativity is not a flash of inspiration; brainstorm fifty bad ideas, then let your imagination "
     "recombine the few that surprise you.",
     Family::Creativity, "CREATIVE_PROCESS"},
    {"Watercolor forgives nothing: plan the composition in a quick sketch, lay down the palette from light "
     "to "
     "dark and let each layer dry before shading.",
     Family::Creativity, "ARTISTIC_TECHNIQUES"},
    {"Standing in front of the masterpiece in the museum, I finally understood why the gallery keeps the "
     "room dark; the Renaissance painters worked by candlelight.",
     Family::Creativity, "ART_APPRECIATION"},
    {"Poetry, dance and music each give a feeling a different body; a good poem does with silence what a "
     "song does with rhythm.",
     Family::Creativity, "ART_FORMS"},
    // travel
    {"Book flights six weeks ahead, keep a flexible itinerary and reserve only the first hotel; the rest of "
     "the trip can be arranged on the way.",
     Family::Travel, "TRAVEL_PLANNING"},
    {"Pack light: one carry-on suitcase, a universal adapter, and a rule of no checked luggage saved me "
     "hours "
     "at every airport and helped with jet lag.",
     Family::Travel, "TRAVEL_TIPS"},
    {"We spent the festival week with local families, learning the traditions behind each dish; street food "
     "tells you more about a culture than any museum.",
     Family::Travel, "CULTURAL_EXPERIENCES"},
    {"The trek to the summit took four days through wild country, camping by the trail and hiking above the "
     "clouds: the best adventure of my life.",
     Family::Travel, "EXPLORATION_ADVENTURE"},
    // environment
    {"Global warming is driven by carbon emissions from fossil fuels; sea levels rise, droughts lengthen and "
     "wildfires spread as the climate changes.",
     Family::Environment, "ENVIRONMENTAL_ISSUES"},
    {"Composting kitchen scraps, carrying a reusable bag and recycling properly are small sustainable "
     "habits that cut household waste by half.",
     Family::Environment, "ECO_FRIENDLY_PRACTICES"},
    {"Protecting habitat is the most effective conservation tool: endangered species recover when their "
     "ecosystem is restored and wildlife corridors are kept open.",
     Family::Environment, "CONSERVATION_EFFORTS"},
    {"Your carbon footprint is shaped by a few big choices: how much you fly, how much meat you eat and how "
     "much you consume.",
     Family::Environment, "PERSONAL_IMPACT"},
    // Written without the lexicon at hand, in the words a reader would use; the classifier misses some.
    {"Every evening I write the three things that must happen tomorrow on a sticky note, so the morning "
     "starts with a decision already made.",
     Family::Productivity, "TASKS_ACTIONS"},
    {"Grouping all email and messages into two fixed slots a day cut context switching and gave me back "
     "nearly an hour of focused work.",
     Family::Productivity, "METHODS_TECHNIQUES"},
    {"The point of measuring output is not to work more hours but to notice which hours produced results.",
     Family::Productivity, "OUTCOMES"},
    {"Memory safety bugs account for most critical vulnerabilities in large C code bases, which is why new "
     "system components are being written in languages with ownership checks.",
     Family::Technology, "CYBERSECURITY"},
    {"Transformers replaced recurrent networks because attention lets the model look at every token of the "
     "input at once during training.",
     Family::Technology, "DATA_AI"},
    {"Foldable screens and on-device chips for speech recognition are the next wave; most phones will ship "
     "with them within three years.",
     Family::Technology, "TRENDS_INNOVATION"},
    {"Shipping delays at the port forced us to hold six weeks of stock instead of two; just-in-time "
     "inventory only works when suppliers are reliable.",
     Family::Business, "OPERATIONS_LOGISTICS"},
    {"Price on value, not on cost: customers pay for the outcome they get, and discounting teaches them to "
     "wait for the next sale.",
     Family::Business, "MARKETING_SALES"},
    {"A one-on-one each week with every direct report prevents more problems than any process; people leave "
     "managers, not companies.",
     Family::Business, "MANAGEMENT_LEADERSHIP"},
    {"Walking 8,000 steps a day lowers mortality almost as much as 12,000; most of the benefit of movement "
     "comes from not sitting all day.",
     Family::Health, "PHYSICAL_HEALTH"},
    {"Rumination keeps the mind circling the same worry; naming the thought and returning to the breath "
     "interrupts the loop.",
     Family::Health, "MENTAL_HEALTH"},
    {"Gut bacteria influence the immune system; researchers found that antibiotics in early childhood change "
     "the microbiome for years.",
     Family::Health, "MEDICAL_SCIENTIFIC"},
    {"Teaching a topic to someone else is the fastest way to find the gaps in what you know; the Feynman "
     "method turns those gaps into questions.",
     Family::Learning, "UNDERSTANDING_APPLICATION"},
    {"The free lecture notes and problem sets from the university's open courseware are better than most "
     "paid courses on the subject.",
     Family::Learning, "RESOURCES_MATERIALS"},
    {"Supply and demand is a model, not a law: it assumes rational buyers and perfect information, which "
     "real markets rarely have.",
     Family::Learning, "CONCEPTS_THEORIES"},
    {"Ask yourself what you would do if nobody were watching; the answer tells you which of your values are "
     "really yours.",
     Family::PersonalGrowth, "SELF_AWARENESS"},
    {"Writing down where I wanted to be in five years felt silly, but breaking it into quarterly targets "
     "made the big dream manageable.",
     Family::PersonalGrowth, "GOAL_SETTING_ACHIEVEMENT"},
    {"Prices double roughly every 24 years at 3% inflation, so cash under the mattress quietly loses half "
     "its purchasing power.",
     Family::PersonalFinance, "FINANCIAL_LITERACY"},
    {"Automate the transfer to savings on the day your salary arrives, so you spend what is left instead of "
     "saving what is left.",
     Family::PersonalFinance, "PERSONAL_FINANCE"},
    {"Owning a total market fund means you never have to guess which company will win; you own all of them "
     "at a tiny fee.",
     Family::PersonalFinance, "INVESTING"},
    {"Send a short thank-you note after meeting someone new; people remember who followed up months later.",
     Family::Relationships, "RELATIONSHIP_BUILDING"},
    {"Say what you saw, how it landed and what you would like instead; the receiver can act on that without "
     "getting defensive.",
     Family::Relationships, "FEEDBACK"},
    {"Writing every morning, even badly, is how the novelist keeps the work moving; you cannot edit a blank "
     "page.",
     Family::Creativity, "CREATIVE_PROCESS"},
    {"Her photographs of empty streets say more about loneliness than any essay could; the framing leaves "
     "room for the viewer.",
     Family::Creativity, "ART_FORMS"},
    {"The old town of Lisbon is best seen on foot; take the tram up to the castle and walk down through "
     "Alfama at sunset.",
     Family::Travel, "DESTINATION_SPECIFIC"},
    {"Notify your bank before going abroad, carry two cards in separate bags, and withdraw local currency at "
     "an ATM rather than a kiosk.",
     Family::Travel, "TRAVEL_TIPS"},
    {"Microplastics have now been found in rain, in Arctic ice and in human blood; the oceans hold millions "
     "of tonnes more.",
     Family::Environment, "ENVIRONMENTAL_ISSUES"},
    {"Citizens collected half a million signatures and the parliament voted to ban single-use plastic bags "
     "from next year.",
     Family::Environment, "POLICY_ADVOCACY"},
    {"Close the day by clearing your inbox to zero and choosing the single most important thing for "
     "tomorrow.",
     Family::Productivity, "TASKS_ACTIONS"},
    {"If a job takes less than two minutes, do it now; otherwise capture it in a trusted system and decide "
     "later.",
     Family::Productivity, "METHODS_TECHNIQUES"},
    {"Containers package an application with its dependencies, so the same image runs identically on a "
     "laptop and in the cloud cluster.",
     Family::Technology, "DEVELOPMENT_CODING"},
    {"The quarterly patch fixed a zero-day in the VPN gateway that attackers had been exploiting to steal "
     "session tokens.",
     Family::Technology, "CYBERSECURITY"},
    {"Most acquisitions destroy value because the buyer overestimates synergies and underestimates how hard "
     "it is to merge two cultures.",
     Family::Business, "STRATEGY_PLANNING"},
    {"Depreciation spreads the cost of equipment over its useful life, so the income statement shows a "
     "smoother picture than the bank account.",
     Family::Business, "FINANCE_ACCOUNTING"},
    {"Eating more fibre and vegetables, and less ultra-processed food, improved my cholesterol within three "
     "months.",
     Family::Health, "PHYSICAL_HEALTH"},
    {"A cold shower, a walk in the sun and no phone for the first hour have made my mornings calmer than any "
     "supplement.",
     Family::Health, "WELLNESS_LIFESTYLE"},
    {"Interleaving different kinds of problems in one session feels harder but produces better long-term "
     "retention than blocked practice.",
     Family::Learning, "STUDY_MEMORIZATION"},
    {"The best introduction to statistics I found is a free online textbook with interactive exercises at "
     "the end of each chapter.",
     Family::Learning, "RESOURCES_MATERIALS"},
    {"When I feel defensive, I now pause and ask what the other person needs; that small gap changed how my "
     "arguments at home end.",
     Family::PersonalGrowth, "EMOTIONAL_INTELLIGENCE"},
    {"Lay out your running shoes the night before; making the first step effortless is what keeps the streak "
     "alive.",
     Family::PersonalGrowth, "HABITS_ROUTINES"},
    {"Contribute enough to get the full employer match first; it is an instant 100% return on that money for "
     "your retirement account.",
     Family::PersonalFinance, "RETIREMENT_PLANNING"},
    {"Freelancers should set aside a quarter of every invoice for income tax and pay estimated amounts each "
     "quarter to avoid penalties.",
     Family::PersonalFinance, "TAXES"},
    {"Clear, short sentences and one idea per paragraph make an email easier to answer; state the request in "
     "the first line.",
     Family::Relationships, "COMMUNICATION_SKILLS"},
    {"Couples who turn toward each other's small bids for attention stay together far longer than those who "
     "argue less.",
     Family::Relationships, "INTERPERSONAL_RELATIONSHIPS"},
    {"Expressing grief through music let her say what she could not say in words; the album reads like a "
     "diary.",
     Family::Creativity, "EXPRESSION"},
    {"Impressionist painters left the studio to catch changing light outdoors, and critics first mocked "
     "their loose, unfinished look.",
     Family::Creativity, "ART_APPRECIATION"},
    {"Learn ten words of the local language before you arrive; a greeting and a thank-you open more doors "
     "than a guidebook.",
     Family::Travel, "CULTURAL_EXPERIENCES"},
    {"Compare fares on a weekday, set price alerts and keep your dates flexible; we saved a third on the "
     "flights to Peru.",
     Family::Travel, "TRAVEL_PLANNING"},
    {"Switching to a heat pump and insulating the attic halved our household energy use and the heating "
     "bill.",
     Family::Environment, "ECO_FRIENDLY_PRACTICES"},
    {"Volunteers replanted mangroves along the coast, which shelter young fish and protect villages from "
     "storm surges.",
     Family::Environment, "CONSERVATION_EFFORTS"},
};

// Classifies each passage once and keeps three scores: whether the first code is in the right
// family, whether any returned code is, and whether the first code is exactly the labelled one.
// Only the first score can fail the test. The other two are printed so that a change to the
// lexicon or the scoring can be compared before and after, even when the floor still holds.
TEST(LabelledPassages, FamilyAccuracyMeetsTheFloor) {
    // Can't exceed familyInTopThree, because a first code in the right family also satisfies the
    // search through all the codes. A large gap between the two means the right family is found
    // but ranked too low, which points at weights more than at absent cues.
    int familyHits = 0;
    // The number of codes searched is whatever categorize() returns. The limit in the name is kept
    // by the classifier through kMaxCategories, not by this test, so a change of that constant
    // changes what this score measures.
    int familyInTopThree = 0;
    // The strictest of the three scores: a neighbouring code of the same family does not count.
    // For a row labelled TASKS_ACTIONS, the answer METHODS_TECHNIQUES is a family hit but not a
    // code hit.
    int codeHits = 0;
    // The denominator for codeHits, kept apart from the number of rows so that a row without a
    // code is not taken for a wrong answer. At present each row has a code, so it ends at 94 as
    // well.
    int codeLabelled = 0;
    // Nothing in the body asserts, so a wrong answer does not end the run and a single execution
    // lists the family misses of the whole table.
    for (const auto& passage : kPassages) {
        // An empty list is a normal answer, given when no topic is clear enough, and it counts as
        // a miss in all three scores. Each use of front() below therefore needs its own check for
        // an empty list.
        const auto codes = categorize(passage.text);
        // familyOf() returns an optional, and an empty optional is unequal to any family, so an
        // unknown code is simply a miss and needs no separate branch. The lambda refers to the
        // current passage, so it must not be kept beyond this turn of the loop.
        const auto inFamily = [&](const std::string& code) { return familyOf(code) == passage.family; };
        // The order of the two conditions matters: && skips the second when the list is empty, and
        // front() on an empty vector is undefined. The result is kept because both the score and
        // the miss report depend on it.
        const bool familyRight = !codes.empty() && inFamily(codes.front());
        // Take a row labelled Productivity and TASKS_ACTIONS. The answer {METHODS_TECHNIQUES,
        // DATA_AI} adds 1 to familyHits, 1 to familyInTopThree and 0 to codeHits. The answer
        // {DATA_AI, TASKS_ACTIONS} adds 0, 1 and 0: the labelled code is present, but not in first
        // place.
        familyHits += familyRight ? 1 : 0;
        // Needs no check for an empty list, since any_of over an empty range is false. It adds at
        // most 1 for a passage, even when several of its codes belong to the family.
        familyInTopThree += std::any_of(codes.begin(), codes.end(), inFamily) ? 1 : 0;
        // Rows without a code still take part in both family scores above; only the code score
        // leaves them out.
        if (!passage.code.empty()) {
            // Counted before the answer is looked at, so a passage that got no code at all still
            // weighs on the code percentage.
            ++codeLabelled;
            // The condition groups as (not empty and equal) ? 1 : 0, because ?: binds more loosely
            // than && and ==. The comparison is between a std::string and a string_view, so it
            // goes by content and not by address.
            codeHits += !codes.empty() && codes.front() == passage.code ? 1 : 0;
        }
        // Reports family misses only, so the number of lines printed equals total minus
        // familyHits. A right family with the wrong code stays silent and shows only in the last
        // figure of the summary.
        if (!familyRight) {
            // printf needs text that ends in a zero byte, which a string_view does not promise, so
            // the views are copied into std::string first. Those temporaries live until the whole
            // call has finished, which keeps their c_str() pointers valid, and the pointer from
            // front() is valid because codes outlives the call. substr() shortens the count for a
            // text under 50 bytes, so short passages need no special case; longer ones may be cut
            // in the middle of a word.
            std::printf("  miss (%s): got %s for \"%s...\"\n",
                        std::string(familyName(passage.family)).c_str(),
                        codes.empty() ? "nothing" : codes.front().c_str(),
                        std::string(passage.text.substr(0, 50)).c_str());
        }
    }
    // Taken from the table, so added rows enter the percentages and the floor without a second
    // number to update. The cast makes the value fit %d and keeps the final comparison between
    // plain ints.
    const int total = static_cast<int>(std::size(kPassages));
    // Printed on passing runs too. Starting with 100.0 makes each division a floating-point one,
    // and %.0f then rounds to the nearest whole number. The printed figure can therefore look
    // better than the check: 75 of 94 is 79.8 percent, which prints as 80% and still fails below.
    // Read the counts, not the percentage, when the result is close to the floor.
    std::printf(
        "Top-1 family: %d/%d (%.0f%%); family among the codes: %d/%d (%.0f%%); top-1 code: %d/%d (%.0f%%)\n",
        familyHits, total, 100.0 * familyHits / total, familyInTopThree, total,
        100.0 * familyInTopThree / total, codeHits, codeLabelled, 100.0 * codeHits / codeLabelled);
    // Both sides are multiplied out so that no division rounds the result. With 94 rows the right
    // side is 7520: 76 hits give 7600 and pass, 75 give 7500 and fail, so 18 misses are tolerated.
    // The needed number moves with the table: at 95 rows 76 hits still suffice, at 96 rows it
    // takes 77.
    EXPECT_GE(familyHits * 100, total * 80);
}

} // namespace
} // namespace lumiquill::server
