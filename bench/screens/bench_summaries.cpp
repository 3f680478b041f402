// How fast the Summaries list shows 1,000 summaries, against the real server on loopback (release build):
//  - from the server's answer to the first cards painted (the answer is fetched once from the server,
//    then handed to the list as its request's result, so the figure is the screen's own work);
//  - scrolling the whole list a page at a time, each step painted: the slowest step and the total;
//  - the growth of the process's resident memory while the list is shown and after it was scrolled.
// The summaries are seeded through the server's own API on a throwaway server whose daily allowance is
// raised for the run (a person's stays 10): highlights first, then 1,000 summary requests at once, then a
// wait until the server has written every one.
// Goals: first cards within 150 ms of the answer, under 40 MB for the list.
// Run on an X display (or QT_QPA_PLATFORM=offscreen): build/release/bench/screens/bench_summaries [runs]
#include "app/rest_services.h"
#include "bench_common.h"
#include "core/helper_date.h"
#include "fake_backend.h"
#include "identity/identity_client.h"
#include "screens/summaries/summarization_page.h"
#include "screens/summaries/summary_card.h"
#include "service/highlight_rest_service.h"
#include "service/summary_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/lazy_column.h"
#include "ui/state_view.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using identity::IdentityClient;

namespace {

constexpr int kSummaries = 1000;
constexpr int kHighlights = 40;

// Runs every call at once and waits for all; false when one failed.
template <typename Start>
bool all(int count, Start start) {
    int done = 0;
    bool failed = false;
    for (int i = 0; i < count; ++i)
        start(i).then(
            nullptr, [&] { ++done; },
            [&](const RestError& error) {
                if (!failed) {
                    std::fprintf(stderr, "%s\n", qPrintable(error.text));
                }
                ++done;
                failed = true;
            });
    return QTest::qWaitFor([&] { return done == count; }, 300000) && !failed;
}

QList<Summary> fetchSince(const QString& token, const QString& fromDate) {
    QList<Summary> result;
    bool done = false;
    summaryRestService()
        .fetchSummaries(token, fromDate, QString(), std::nullopt)
        .then(
            nullptr,
            [&](const QList<Summary>& list) {
                result = list;
                done = true;
            },
            [&](const RestError&) { done = true; });
    (void)QTest::qWaitFor([&] { return done; }, 60000);
    return result;
}

bool seed(const QString& token) {
    const DateTime now = DateTime::now();
    static const QStringList passages = {
        "Schedule the quarterly planning meeting with the marketing team and send the agenda a week ahead.",
        "Machine learning models need clean training data; label the dataset before training the network.",
        "Small daily habits compound; the environment decides more than motivation does.",
        "Review the incident report and fix the failing backup job before Friday's release.",
        "Compound interest rewards patience: invest early, keep costs low and rebalance once a year."};
    if (!all(kHighlights, [&](int i) {
            const Highlight h(std::nullopt, passages[i % passages.size()] + QStringLiteral(" (%1)").arg(i),
                              now.addMicroseconds(-qint64(i) * 60'000'000), QStringLiteral("Notebook"),
                              std::nullopt, std::nullopt, {}, false, false);
            return highlightRestService().insertHighlight(token, insertHighlightBody(h));
        }))
        return false;
    static const QStringList types = {"AUTO", "TASKS", "INSIGHTS", "ISSUES", "NEWS"};
    const DateTime weekAgo = now.addMicroseconds(-7LL * 86'400'000'000);
    if (!all(kSummaries, [&](int i) {
            return summaryRestService().insertSummaries(token, summaryRequestBody(i % 2 ? now : weekAgo, now,
                                                                                  QStringLiteral("ALL"),
                                                                                  types[i % types.size()]));
        }))
        return false;
    // Written by the server's job in the background.
    const QString from = dateUTCToCalendarString(weekAgo);
    return QTest::qWaitFor(
        [&] {
            const QList<Summary> list = fetchSince(token, from);
            return list.size() >= kSummaries &&
                   std::all_of(list.begin(), list.end(), [](const Summary& s) { return s.processed; });
        },
        600000);
}

struct Run {
    double firstCards = 0, slowestStep = 0, scrollTotal = 0, memoryShown = 0, memoryScrolled = 0;
    int builtAtFirst = 0;
    int builtAtEnd = 0;
};

Run measure(const QList<Summary>& answer) {
    Run run;
    FakeScreenContext fake;
    fake.clock.set(DateTime::now());
    QWidget window;
    window.resize(1280, 800);
    auto* page = new SummarizationPage(fake, &window);
    page->resize(1280, 800);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    if (!QTest::qWaitFor([&] { return !fake.rest.summaryLists.isEmpty(); }, 5000)) {
        return run;
    }
    QTest::qWait(50);
    const double before = residentMegabytes();
    QElapsedTimer clock;
    clock.start();
    fake.rest.summaryLists.last().resolve(answer);
    (void)QTest::qWaitFor([&] { return page->stateView()->state() == ui::StateView::State::Content; }, 30000);
    window.repaint();
    run.firstCards = ms(clock);
    run.builtAtFirst = page->column()->builtCount();
    run.memoryShown = residentMegabytes() - before;

    auto* scroll = page->stateView()->findChild<QScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    QElapsedTimer total;
    total.start();
    // Until the end shows and nothing more is built; the column may build on a later turn of the loop.
    // Bounded, so a list that stops building still gives its figures.
    for (int still = 0; still < 20 && total.elapsed() < 60000;) {
        QElapsedTimer step;
        step.start();
        const int previous = bar->value();
        const int built = page->column()->builtCount();
        bar->setValue(previous + bar->pageStep());
        QCoreApplication::processEvents();
        window.repaint();
        run.slowestStep = std::max(run.slowestStep, ms(step));
        if (bar->value() == previous && page->column()->builtCount() == built) {
            ++still;
            QTest::qWait(5);
        } else {
            still = 0;
        }
    }
    run.scrollTotal = ms(total);
    run.builtAtEnd = page->column()->builtCount();
    run.memoryScrolled = residentMegabytes() - before;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is known
    QApplication app(argc, argv);
    ui::applyTheme(app);
    ui::Animations::setEnabled(false);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    // 1,000 requests in one run: far above a person's daily allowance, on this throwaway server only.
    qputenv("LUMIQUILL_MAX_SUMMARIES_PER_DAY", QByteArray::number(kSummaries));
    TestServer server;
    const std::unique_ptr<IdentityClient> client = startServerAndSignUp(server);
    if (!client) {
        return 1;
    }
    const QString token = *client->lastActiveToken();
    QElapsedTimer seeding;
    seeding.start();
    if (!seed(token)) {
        std::fprintf(stderr, "could not store the summaries\n");
        return 1;
    }
    const QList<Summary> answer =
        fetchSince(token, dateUTCToCalendarString(DateTime::now().addMicroseconds(-7LL * 86'400'000'000)));
    qint64 textUnits = 0;
    for (const Summary& s : answer) {
        textUnits += s.summaryText.size();
    }
    std::printf("summaries stored and written: %lld in %.1f s (average text %lld characters)\n",
                qlonglong(answer.size()), double(seeding.elapsed()) / 1000.0,
                qlonglong(answer.isEmpty() ? 0 : textUnits / answer.size()));

    std::vector<double> first, slowest, totals;
    double memoryShown = 0, memoryScrolled = 0;
    int built = 0, builtAtEnd = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = measure(answer);
        first.push_back(run.firstCards);
        slowest.push_back(run.slowestStep);
        totals.push_back(run.scrollTotal);
        memoryShown = std::max(memoryShown, run.memoryShown);
        memoryScrolled = std::max(memoryScrolled, run.memoryScrolled);
        built = run.builtAtFirst;
        builtAtEnd = run.builtAtEnd;
    }
    std::printf("answer to first cards painted (%d summaries, %d cards built): median %.1f ms (min %.1f, max "
                "%.1f, %d runs)\n",
                int(answer.size()), built, median(first), *std::min_element(first.begin(), first.end()),
                *std::max_element(first.begin(), first.end()), runs);
    std::printf("scrolling to the end a page at a time (%d cards built): slowest step median %.1f ms (max "
                "%.1f), whole list median %.0f ms\n",
                builtAtEnd, median(slowest), *std::max_element(slowest.begin(), slowest.end()),
                median(totals));
    std::printf("memory: +%.1f MB with the first cards shown, +%.1f MB after scrolling through all\n",
                memoryShown, memoryScrolled);
    return 0;
}
