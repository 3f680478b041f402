/*
 * Holds the cue words of each category code and turns them into one flat list of cue text,
 * category position and weight. A compile-time check ties the rows to kCategoryCodes, and
 * buildCues relies on it when it resolves a code without testing the result. Every row passes
 * through appendCues three times, once per weight, to be split at commas and trimmed. lexiconCues
 * does this work on its first call and returns the same vector from then on. The texts leave here
 * unstemmed and with repeats; the cue index stems and merges them.
 */
#include "categorizer/lexicon.h"

#include "categories/category_codes.h"

#include <array>

namespace lumiquill::server {
namespace {

// Cues of one code, comma-separated, by weight. Words are written in a plain form; the classifier
// stems them the same way as the text, so "habit" also finds "habits" and "investing" finds "investor".
struct CueSet {
    // Must be spelled exactly as in kCategoryCodes, since the comparison is by whole string. A
    // misspelt code stops the build at the static_assert below.
    std::string_view code;
    // One occurrence scores 3 / sqrt(n), where n is the number of content words but at least 8,
    // and the classifier's floor is 0.7. A single strong cue therefore reaches the floor in texts
    // of up to 18 content words (3 / sqrt(18) = 0.707) and misses it at 19 (0.688).
    std::string_view strong; // weight 3: says the topic almost by itself
    // A single medium cue reaches the floor only in texts of up to 8 content words: 2 / sqrt(8) =
    // 0.707, but 2 / sqrt(9) = 0.667. Longer texts need a second cue or a repeat.
    std::string_view medium; // weight 2: typical of the topic
    // One weak cue scores at most 1 / sqrt(8) = 0.354, so it can't put a code in the answer alone.
    // Two of them in a short text add up to 2 and just pass.
    std::string_view weak;   // weight 1: a hint that needs company
};

// A cue may appear in several rows and then adds to each of those codes: one "budget" gives
// PERSONAL_FINANCE 3, FINANCE_ACCOUNTING 1 and TRAVEL_PLANNING 1. Row order doesn't affect which
// category a cue gets, because that is looked up by code. Where a list spans several literals, the
// compiler joins them with nothing in between, so the space or comma at the break has to be inside
// the quotes: "heart " and "rate" make "heart rate", while without that space the cue would be
// "heartrate".
constexpr std::array<CueSet, 56> kLexicon{{
    // productivity
    {"TASKS_ACTIONS", "task, checklist, todo, deadline, action item, next step, errand",
     "assign, reminder, backlog, deliverable, chore, due, priority, finish, inbox",
     "complete, list, tomorrow"},
    {"METHODS_TECHNIQUES",
     "pomodoro, time blocking, timeboxing, kanban, batching, deep work, eisenhower matrix, context switching",
     "technique, method, prioritize, workflow, batch, single tasking, multitasking, time management",
     "approach, system, interval"},
    {"TOOLS_RESOURCES", "planner, calendar, trello, todoist, template, bullet journal, productivity app",
     "tool, app, tracker, spreadsheet, notebook, note taking, shortcut, automation, extension",
     "resource, download, software"},
    {"MINDSET_HABITS", "procrastination, procrastinate, discipline, willpower, distraction, distracted",
     "focus, consistency, momentum, attention, productive, productivity, motivation, energy",
     "mindset, habit, lazy"},
    {"OUTCOMES", "efficiency, efficient, output, accomplish, accomplishment, throughput, results",
     "outcome, achieve, deliver, effective, progress, performance, time saved",
     "improvement, gain, measurable"},
    // technology
    {"DEVELOPMENT_CODING",
     "code, coding, programming, programmer, developer, python, javascript, typescript, compiler, debugging, "
     "refactor, git, api, source code, software engineering",
     "software, bug, function, variable, deploy, commit, repository, syntax, library",
     "build, release, test"},
    {"HARDWARE_DEVICES",
     "laptop, smartphone, processor, cpu, gpu, chip, semiconductor, hardware, device, battery, keyboard",
     "phone, tablet, usb, sensor, gadget, headphones, screen, wearable, monitor, ram", "computer, charger"},
    {"DATA_AI",
     "ai, artificial intelligence, machine learning, neural network, dataset, deep learning, llm, chatbot, "
     "language model, transformer, neural",
     "data, algorithm, analytics, prediction, database, training data, gpt, automate, token, inference, "
     "embedding, parameter",
     "model, pattern"},
    {"CYBERSECURITY",
     "cybersecurity, security, hacker, malware, phishing, encryption, password, vulnerability, breach, "
     "ransomware, firewall",
     "privacy, authentication, exploit, threat, patch, virus, credential, attack, hack", "risk, protect"},
    {"TRENDS_INNOVATION",
     "innovation, innovate, emerging, disruption, disruptive, breakthrough, blockchain, quantum, trend, "
     "metaverse, virtual reality, augmented reality",
     "future, technology, tech, adoption, revolution, cutting edge, robotics, startup", "digital, transform"},
    // business
    {"STRATEGY_PLANNING",
     "strategy, strategic, competitive advantage, business model, competitor, market share, roadmap, swot, "
     "positioning",
     "acquisition, merger, synergy, vision, expansion, long term, objective, pivot, mission, scenario",
     "business, company, market, growth"},
    {"FINANCE_ACCOUNTING",
     "accounting, revenue, profit, balance sheet, cash flow, bookkeeping, invoice, ledger, ebitda, margin, "
     "earnings",
     "expense, capital, valuation, quarterly, fiscal, forecast, audit, financial statement, cost",
     "finance, budget, price"},
    {"MARKETING_SALES",
     "marketing, sales, customer, brand, branding, advertising, campaign, funnel, lead generation, "
     "conversion, seo",
     "audience, promotion, social media, sell, buyer, pricing, pitch, prospect, persuasion",
     "market, engagement"},
    {"MANAGEMENT_LEADERSHIP",
     "leadership, leader, manager, management, delegate, delegation, employee, hiring, executive, ceo",
     "team, culture, staff, boss, organization, mentor, empower, accountability, morale, meeting",
     "people, lead, hire"},
    {"OPERATIONS_LOGISTICS",
     "supply chain, logistics, inventory, warehouse, shipping, procurement, supplier, vendor, fulfillment, "
     "distribution, manufacturing",
     "operations, operational, process, delivery, bottleneck, quality control, lead time, lean",
     "order, scale"},
    // health
    {"PHYSICAL_HEALTH",
     "exercise, workout, fitness, strength training, cardio, muscle, weight loss, protein, calorie, heart "
     "rate, blood pressure, stretching, sedentary",
     "body, physical, walk, gym, diet, nutrition, posture, athletic, running, injury, steps, movement",
     "health, healthy, weight, sitting"},
    {"MENTAL_HEALTH",
     "anxiety, anxious, depression, stress, therapy, therapist, mental health, burnout, panic, trauma, "
     "mental illness, counseling, rumination, ruminate",
     "mental, mood, overwhelm, overwhelmed, loneliness, lonely, coping, psychological, wellbeing, intrusive "
     "thoughts, negative thoughts",
     "worry, cope, feel"},
    {"WELLNESS_LIFESTYLE",
     "wellness, meditation, mindfulness, yoga, sleep, relaxation, self care, life balance, lifestyle",
     "rest, breathe, breathing, nap, healthy eating, hydration, relax, screen time", "calm, slow, nature"},
    {"MEDICAL_SCIENTIFIC",
     "clinical trial, patient, disease, doctor, physician, diagnosis, treatment, vaccine, medication, "
     "symptom, hospital, cancer, genetic",
     "medical, clinical, cell, immune, blood, brain, surgery, dose, chronic, infection, drug, gene",
     "research, evidence, scientist"},
    // learning
    {"SPECIFIC_AREAS",
     "specialization, specialize, academic field, domain knowledge, expertise, language learning, "
     "vocabulary, grammar, fluency",
     "niche, major, degree, certification, expert, foreign language, discipline", "area, field"},
    {"CONCEPTS_THEORIES",
     "theory, theoretical, concept, principle, hypothesis, paradigm, theorem, thesis, first principles, "
     "mental model",
     "idea, notion, definition, assumption, abstract, framework, philosophy, assume, rational",
     "fundamental, basic, model"},
    {"STUDY_MEMORIZATION",
     "study, studying, memorize, memorization, flashcard, spaced repetition, exam, revision, active recall, "
     "mnemonic, retention, cram, quiz",
     "memory, remember, recall, review, homework, lecture, student, learn, notes", "read, test"},
    {"SKILLS_DEVELOPMENT",
     "skill, deliberate practice, practice, mastery, upskill, reskill, proficiency, competence, "
     "apprenticeship",
     "improve, talent, ability, coach, workshop, beginner, novice, training", "develop, hours, master"},
    {"RESOURCES_MATERIALS",
     "textbook, book, online course, tutorial, syllabus, curriculum, podcast, documentation, reading list, "
     "course",
     "material, resource, guide, handbook, reference, encyclopedia, worksheet, video, article, library",
     "free, source"},
    {"UNDERSTANDING_APPLICATION",
     "understand, understanding, comprehension, comprehend, apply, application, real world, practical, "
     "grasp, intuition",
     "example, analogy, explain, implement, context, meaning, transfer, concrete, teach, knowledge gap",
     "insight, connect"},
    {"SUBJECT_SPECIFIC",
     "mathematics, math, algebra, calculus, geometry, physics, chemistry, biology, history, geography, "
     "literature, economics, equation",
     "chemical, molecule, atom, historical, science, subject, classroom, school, teacher", "lesson"},
    // personal growth
    {"SELF_AWARENESS",
     "self awareness, self aware, reflection, reflect, introspection, journaling, personal values, identity, "
     "authentic, personality, self knowledge",
     "aware, awareness, journal, blind spot, belief, inner, purpose, values, strengths, weaknesses",
     "honest, notice"},
    {"GOAL_SETTING_ACHIEVEMENT",
     "goal, smart goals, milestone, resolution, ambition, aspiration, achievement, vision board, goal "
     "setting",
     "dream, target, track, success, commitment, achieve, objective", "year, future, plan"},
    {"EMOTIONAL_INTELLIGENCE",
     "emotional intelligence, empathy, empathize, emotion, emotional, feelings, self regulation, compassion, "
     "anger, frustration",
     "feel, regulate, patience, kindness, vulnerability, social awareness, temper, calm", "react, respond"},
    {"MINDSET_GROWTH",
     "growth mindset, fixed mindset, mindset, resilience, resilient, setback, grit, perseverance, optimism, "
     "limiting beliefs",
     "failure, challenge, mistake, effort, positive thinking, self improvement, personal growth, potential, "
     "believe",
     "growth, change, possible"},
    {"HABITS_ROUTINES",
     "habit, routine, morning routine, daily routine, habit stacking, ritual, streak, evening routine",
     "daily, bedtime, repeat, automatic, trigger, small steps, tiny, consistency", "morning, night"},
    // personal finance
    {"PERSONAL_FINANCE",
     "budget, budgeting, savings, emergency fund, debt, credit card, paycheck, spending, frugal, personal "
     "finance, net worth, credit score, loan, mortgage",
     "money, income, bills, bank, afford, salary, rent, expenses, save", "pay, cost, cash"},
    {"INVESTING",
     "invest, investing, investment, investor, stock, portfolio, dividend, index fund, etf, bond, stock "
     "market, asset allocation, diversification, diversify, crypto, bitcoin, real estate, fund",
     "returns, equity, volatility, broker, brokerage, yield, capital gains, shares, fee, index",
     "wealth, growth, market"},
    {"FINANCIAL_LITERACY",
     "financial literacy, inflation, interest rate, compound interest, opportunity cost, liquidity, money "
     "management, financial education",
     "financial, literacy, credit, interest, financial decision, compound, purchasing power",
     "money, understand"},
    {"RETIREMENT_PLANNING",
     "retirement, retire, retiree, pension, annuity, ira, roth, nest egg, early retirement",
     "withdrawal, old age, golden years, savings rate, contribution, employer match", "future, later, age"},
    {"TAXES",
     "tax, taxes, taxation, irs, deduction, deductible, tax return, taxable, withholding, vat, tax bracket",
     "filing, income tax, exemption, accountant, bracket, refund", "file, return, credit"},
    // relationships
    {"INTERPERSONAL_RELATIONSHIPS",
     "relationship, friendship, friend, partner, family, marriage, spouse, love, intimacy, dating",
     "together, bond, loyalty, respect, support, husband, wife, children, kids, parent, trust",
     "people, close"},
    {"COMMUNICATION_SKILLS",
     "communication, communicate, listening, active listening, conversation, public speaking, "
     "presentation, body language, articulate",
     "message, clarity, tone, ask, talk, speak, speaking, words, email, listen", "tell, question, feedback"},
    {"CONFLICT_RESOLUTION",
     "conflict, disagreement, argument, dispute, negotiate, negotiation, compromise, resolve, mediation, "
     "apology, apologize, tension, forgive",
     "misunderstanding, difficult conversation, common ground, defensive, blame, fight", "problem, issue"},
    {"RELATIONSHIP_BUILDING",
     "networking, rapport, build relationships, acquaintance, meet people, outreach, introduce",
     "connect, connection, community, contact, reciprocity, social, linkedin, colleague, invite, gratitude, "
     "thank",
     "coffee, event, trust, network, follow"},
    {"FEEDBACK",
     "feedback, criticism, critique, constructive, praise, performance review, evaluation, evaluate, "
     "suggestion, recognition",
     "comment, input, appraisal, compliment, assessment, rating, receive, review", "opinion, improve"},
    // creativity
    {"CREATIVE_PROCESS",
     "creativity, creative, inspiration, brainstorm, brainstorming, ideation, creative block, writer block, "
     "imagination, originality, blank page",
     "create, experiment, curiosity, flow, craft, iterate, prototype, draft, idea, muse, writer, edit",
     "play, new, original"},
    {"ART_FORMS",
     "painting, sculpture, photography, poetry, music, dance, theater, theatre, film, novel, illustration, "
     "drawing, ceramics, pottery, opera",
     "art, song, cinema, genre, poem, ballet, jazz, fiction, architecture, comics", "piece, artist"},
    {"ARTISTIC_TECHNIQUES",
     "brushstroke, brush, composition, shading, color theory, palette, watercolor, oil paint, sketch, "
     "sketching, texture, exposure, layering, framing",
     "canvas, pencil, blend, stroke, hue, proportion, lens, contrast, lighting, perspective, technique",
     "light, shape, line, color"},
    {"ART_APPRECIATION",
     "museum, gallery, masterpiece, art history, exhibition, curator, aesthetic, renaissance, impressionism, "
     "appreciate, appreciation, artwork",
     "admire, interpret, interpretation, style, movement, classic, collection, beauty, critic",
     "beautiful, famous, visit"},
    {"EXPRESSION",
     "expression, express, self expression, voice, storytelling, personal style, artistic voice",
     "share, reveal, emotion, feeling, write, writing, vulnerability, identity", "inner, honest"},
    // travel
    {"TRAVEL_PLANNING",
     "itinerary, booking, hotel, reservation, travel insurance, visa, passport, trip planning, "
     "accommodation, "
     "flight, layover, airbnb",
     "trip, travel, vacation, holiday, route, book, schedule", "plan, budget, week"},
    {"CULTURAL_EXPERIENCES",
     "culture, cultural, tradition, locals, cuisine, festival, customs, heritage, ceremony, immersion, "
     "street "
     "food",
     "local, food, dish, market, celebration, temple, language, community, ritual",
     "people, experience, music"},
    {"EXPLORATION_ADVENTURE",
     "adventure, explore, exploration, hiking, hike, trek, trekking, backpacking, camping, climbing, "
     "wilderness, expedition, trail, summit, kayak, safari",
     "mountain, outdoor, wild, remote, journey, discover, road trip, wander, diving", "nature, risk"},
    {"DESTINATION_SPECIFIC",
     "destination, paris, tokyo, japan, italy, rome, london, new york, barcelona, thailand, bali, iceland, "
     "kyoto, lisbon, mexico, peru",
     "city, island, beach, neighborhood, landmark, old town, coast, village, capital, region",
     "place, area, visit"},
    {"TRAVEL_TIPS",
     "packing, pack light, hand luggage, luggage, jet lag, suitcase, travel hack, airport, travel tip, cheap "
     "flights, currency exchange",
     "tip, advice, avoid, pack, lounge, adapter, miles, points, backpack", "trick, save"},
    // environment
    {"ENVIRONMENTAL_ISSUES",
     "climate change, global warming, pollution, emissions, carbon, greenhouse, deforestation, extinction, "
     "environment, environmental, drought, wildfire, sea level, fossil fuel, microplastics",
     "climate, warming, crisis, heat, toxic, ocean, biodiversity loss, plastic, arctic, ice, melting",
     "planet, earth, waste"},
    {"ECO_FRIENDLY_PRACTICES",
     "recycle, recycling, compost, composting, reusable, sustainable, sustainability, eco friendly, zero "
     "waste, renewable, solar, energy efficient, biodegradable, upcycle, plastic free",
     "reuse, reduce, green, organic, plant based, public transport, thrift, bike, waste", "bag, energy"},
    {"CONSERVATION_EFFORTS",
     "conservation, conserve, wildlife, endangered, species, habitat, reforestation, protected area, "
     "national "
     "park, biodiversity, ecosystem, restoration, rewilding, coral reef",
     "forest, protect, preserve, nature reserve, marine, wetland, animal, bird, tree planting",
     "nature, land"},
    {"POLICY_ADVOCACY",
     "policy, legislation, advocacy, advocate, activism, activist, petition, government, regulation, lobby, "
     "treaty, paris agreement, carbon tax",
     "law, campaign, politician, election, vote, protest, mandate, subsidy, reform, ban", "public, rights"},
    {"PERSONAL_IMPACT",
     "carbon footprint, footprint, personal impact, individual action, consumption, offset, conscious, "
     "lifestyle change",
     "choice, impact, everyday, vegan, meat, individual, consumer, difference", "personal, habit"},
}};

// Checks that each row names a known code and that no code comes twice. That is enough to prove
// full coverage without a second loop: both arrays have 56 entries, so 56 different known codes
// leave none out. A row dropped from the table without changing its size would leave a
// value-initialised entry at the end, whose code matches nothing, and the check would fail.
constexpr bool everyCodeHasOneCueSet() {
    // One counter per category position, zeroed by the braces; the test below reads a counter
    // before raising it, so it depends on that starting value.
    std::array<int, kCategoryCodes.size()> seen{};
    for (const auto& set : kLexicon) {
        const auto index = categoryIndex(set.code);
        // The order matters: an unknown code ends the test before index is dereferenced. The
        // post-increment yields the old count, so the first row of a code reads 0 and passes,
        // leaving 1 behind, and a second row with that code reads 1 and is refused.
        if (!index || seen[*index]++ != 0) {
            return false;
        }
    }
    return true;
}
// Evaluated by the compiler, so a bad row breaks the build instead of the running server. This is
// also what entitles buildCues to dereference categoryIndex's result.
static_assert(everyCodeHasOneCueSet(), "each category code needs exactly one row in the lexicon");

// Splits one comma-separated list and appends its cues to out, all with the same category and
// weight. For "task, checklist" the first pass takes "task" and leaves " checklist"; the second
// finds no comma, takes the rest and trims it to "checklist". What out already holds is kept, so
// the three lists of a row can follow one another.
void appendCues(std::vector<Cue>& out, std::string_view list, std::size_t category, int weight) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        // When no comma is left, the position is npos, and substr cuts the length to what remains,
        // so the last cue needs no branch of its own.
        auto item = list.substr(0, comma);
        // The npos case has to be separate: npos + 1 wraps to 0, so substr would return the whole
        // list again and the loop would never end. After a trailing comma, comma + 1 equals the
        // size, which substr accepts and answers with an empty view.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        // Removes the space that follows each comma in the table. Only the space character is
        // trimmed, and spaces inside a cue such as "credit card" stay, because they separate its
        // words. An item made of spaces alone shrinks to nothing, and starts_with is false on an
        // empty view, so the loop stops.
        while (item.starts_with(' ')) {
            item.remove_prefix(1);
        }
        while (item.ends_with(' ')) {
            item.remove_suffix(1);
        }
        // Two commas in a row or a trailing ", " produce an empty item; it is dropped here so that
        // it doesn't become a cue without text.
        if (!item.empty()) {
            // The item is a view into a string literal of kLexicon, which lives as long as the
            // program, so the view stays valid after this function returns. A cue can match only
            // if it has one or two words that aren't stop words, because the classifier looks up
            // single stems and neighbouring pairs; a cue of three such words would be stored but
            // never found.
            out.push_back({item, category, weight});
        }
    }
}

// Flattens the table row by row, strong cues first. The order has no effect on weights: when two
// cues of one code share a key, the index keeps the higher weight whichever came first. It does
// decide the ids that the index gives its keys.
std::vector<Cue> buildCues() {
    std::vector<Cue> cues;
    for (const auto& set : kLexicon) {
        // Dereferenced without a test, which holds because the static_assert above has shown every
        // row's code to be in kCategoryCodes. The position found here is the index the classifier
        // uses for its weights array.
        const std::size_t category = *categoryIndex(set.code);
        // A pair and its single words are separate keys and all count. One "income tax" in a text
        // gives TAXES 3 for "tax" from this list and 2 for the pair from the medium list, 5
        // together, and also gives PERSONAL_FINANCE 2 for "income".
        appendCues(cues, set.strong, category, 3);
        appendCues(cues, set.medium, category, 2);
        // These three numbers and the classifier's floor of 0.7 depend on each other. If weak cues
        // weighed 2, for example, one of them would be enough to assign a code to a short text, so
        // a change to either side calls for checking the other.
        appendCues(cues, set.weak, category, 1);
    }
    return cues;
}

} // namespace

// Returns a reference to the one shared list, which stays valid until the program's static objects
// are destroyed. The list is const, so several threads can read it at once.
const std::vector<Cue>& lexiconCues() {
    // A local static is initialised on the first call, and other threads that arrive meanwhile
    // wait for it to finish. If building throws, for instance when memory runs out, the next call
    // tries again.
    static const std::vector<Cue> cues = buildCues();
    return cues;
}

} // namespace lumiquill::server
