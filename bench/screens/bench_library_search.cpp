// How fast the Library's search shows its results over 10,000 highlights, against the real server on
// loopback (release build), on the real Library screen signed in as the program is:
//  - Enter in the search field to the first page of results painted (the request, the server's search
//    and the cards included): the figure the goal is about;
//  - the last key typed to results painted, which adds the pause the field waits after typing;
//  - the request and its JSON on their own, for the share that is not the screen's.
// The highlights are seeded through the server's own API on a throwaway server whose daily allowance is
// raised for the run. Each run searches for another word, so no run is served from a warm answer.
// Goal: Enter to results painted, median 60 ms or less.
// Run on an X display (or QT_QPA_PLATFORM=offscreen):
//   build/release/bench/screens/bench_library_search [runs]
#include "app/rest_services.h"
#include "bench_common.h"
#include "identity/identity_client.h"
#include "screen_test_context.h"
#include "screens/library/library_highlights_screen.h"
#include "screens/library/library_search.h"
#include "screens/library/search_results_view.h"
#include "service/highlight_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/state_view.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using identity::IdentityClient;

namespace {

constexpr int kHighlights = 10000;
constexpr int kBatch = 500; // posts under way at once

// Words the passages are made of; each run searches for another, which about one passage in twenty holds.
const QStringList kTopics = {
    QStringLiteral("attention"),   QStringLiteral("habits"),    QStringLiteral("negotiation"),
    QStringLiteral("compounding"), QStringLiteral("writing"),   QStringLiteral("feedback"),
    QStringLiteral("leadership"),  QStringLiteral("sleep"),     QStringLiteral("pricing"),
    QStringLiteral("memory"),      QStringLiteral("curiosity"), QStringLiteral("delegation"),
    QStringLiteral("resilience"),  QStringLiteral("focus"),     QStringLiteral("strategy"),
    QStringLiteral("patience"),    QStringLiteral("design"),    QStringLiteral("retention"),
    QStringLiteral("teaching"),    QStringLiteral("craft")};

Highlight passage(int i) {
    const QString topic = kTopics[i % kTopics.size()];
    const QString other = kTopics[(i * 7 + 3) % kTopics.size()];
    return Highlight(
        std::nullopt,
        QStringLiteral("Note %1 on %2: the chapter argues that %2 grows with deliberate practice, "
                       "and that %3 matters less than most readers assume.")
            .arg(i)
            .arg(topic, other),
        DateTime::now(), QStringLiteral("Reading list %1").arg(i % 40), std::nullopt, std::nullopt, {topic},
        false, false);
}

bool postHighlights(const QString& token) {
    for (int from = 0; from < kHighlights; from += kBatch) {
        int done = 0;
        bool failed = false;
        const int count = std::min(kBatch, kHighlights - from);
        for (int i = from; i < from + count; ++i)
            highlightRestService()
                .insertHighlight(token, insertHighlightBody(passage(i)))
                .then(
                    nullptr, [&] { ++done; },
                    [&](const RestError& error) {
                        if (!failed) {
                            std::fprintf(stderr, "%s\n", qPrintable(error.text));
                        }
                        ++done;
                        failed = true;
                    });
        if (!QTest::qWaitFor([&] { return done == count; }, 120000) || failed) {
            return false;
        }
    }
    return true;
}

// The first page for `query` straight from the service: how many it found, -1 on a failure.
int searchAlone(const QString& token, const QString& query) {
    int found = -1;
    bool done = false;
    highlightRestService()
        .searchHighlights(token, query, std::nullopt, LibrarySearch::PageSize, std::nullopt)
        .then(
            nullptr,
            [&](const HighlightSearchPage& page) {
                found = int(page.hits.size());
                done = true;
            },
            [&](const RestError& error) {
                std::fprintf(stderr, "%s\n", qPrintable(error.text));
                done = true;
            });
    (void)QTest::qWaitFor([&] { return done; }, 30000);
    return found;
}

// Waits until the results show cards, then paints the window at once; the milliseconds since `clock`
// started, -1 when they never show.
double paintedAfter(LibraryHighlightsScreen& screen, QWidget& window, const QElapsedTimer& clock) {
    if (!QTest::qWaitFor(
            [&] {
                return screen.search().state() == LibrarySearch::State::Results &&
                       !screen.results()->cards().isEmpty();
            },
            30000))
        return -1;
    window.repaint();
    return ms(clock);
}

void report(const char* what, const std::vector<double>& times) {
    std::printf("%s: median %.1f ms (min %.1f, max %.1f, %d runs)\n", what, median(times),
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                int(times.size()));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyTheme(app);
    ui::Animations::setEnabled(false);
    const int runs = argc > 1 ? std::clamp(atoi(argv[1]), 1, int(kTopics.size()) / 2) : 9;

    qputenv("LUMIQUILL_MAX_HIGHLIGHTS_PER_DAY", "100000");
    TestServer server;
    const std::unique_ptr<IdentityClient> signedUp = startServerAndSignUp(server);
    if (!signedUp) {
        return 1;
    }
    IdentityClient& client = *signedUp;
    if (!postHighlights(*client.lastActiveToken())) {
        std::fprintf(stderr, "could not store the highlights\n");
        return 1;
    }
    if (searchAlone(*client.lastActiveToken(), kTopics[0]) <= 0) {
        std::fprintf(stderr, "the server's search found nothing for \"%s\"\n", qPrintable(kTopics[0]));
        return 1;
    }
    std::printf("highlights stored: %d\n", kHighlights);

    ScreenTestContext real(client);
    QWidget window;
    window.resize(1280, 800);
    auto* screen = new LibraryHighlightsScreen(real.context(), &window);
    screen->resize(1280, 800);
    window.show();
    window.activateWindow(); // the field's Esc is a shortcut, which needs the focus in an active window
    if (!QTest::qWaitForWindowActive(&window)) {
        return 1;
    }
    QLineEdit* field = screen->searchField()->lineEdit();
    field->setFocus();

    std::vector<double> entered;
    std::vector<double> typed;
    for (int run = 0; run < runs; ++run) {
        for (const bool enter : {true, false}) {
            const QString topic = kTopics[size_t(2 * run + (enter ? 0 : 1)) % kTopics.size()];
            QTest::keyClick(field, Qt::Key_Escape);
            if (!field->text().isEmpty() || screen->search().state() != LibrarySearch::State::Inactive) {
                std::fprintf(stderr, "Esc did not clear the search\n");
                return 1;
            }
            QTest::keyClicks(field, topic.chopped(1));
            QElapsedTimer clock;
            clock.start();
            if (enter) {
                QTest::keyClicks(field, topic.right(1));
                QTest::keyClick(field, Qt::Key_Return);
            } else {
                QTest::keyClicks(field, topic.right(1));
            }
            const double painted = paintedAfter(*screen, window, clock);
            if (painted < 0) {
                std::fprintf(stderr, "no results for \"%s\"\n", qPrintable(topic));
                return 1;
            }
            (enter ? entered : typed).push_back(painted);
        }
    }
    std::vector<double> alone;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        if (searchAlone(*client.lastActiveToken(), kTopics[size_t(run) % kTopics.size()]) <= 0) {
            return 1;
        }
        alone.push_back(ms(clock));
    }
    report("Enter to results painted (10,000 highlights)", entered);
    report("last key typed to results painted, the pause of 200 ms included", typed);
    report("the search request and its JSON alone", alone);
    return 0;
}
