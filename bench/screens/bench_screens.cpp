// How fast the highlight lists show their cards, against the real server on loopback (release build):
//  - from the server's answer to 100 and to 500 cards painted (the answer is fetched once from the
//    server, then handed to the list as its request's result, so the figure is the screen's own work);
//  - a Library day step, from the click on the previous-day chevron to that day's cards painted (the
//    request to the real server included), with the time until the cards are built and the time the
//    request and its JSON take on their own;
//  - the growth of the process's resident memory once the answer is shown (the list builds the cards
//    that fill the window) and again once the list has been scrolled to its end (every card built).
// Goals: 100 cards within 100 ms, a day step within 150 ms, under 30 MB for 500 cards.
// Run on an X display (or QT_QPA_PLATFORM=offscreen): build/release/bench/screens/bench_screens [runs]
#include "app/rest_services.h"
#include "bench_common.h"
#include "core/environment.h"
#include "core/helper_date.h"
#include "fake_backend.h"
#include "identity/identity_client.h"
#include "platform/memory_secure_store.h"
#include "screen_test_context.h"
#include "screens/highlights/highlight_card.h"
#include "screens/library/highlights_list.h"
#include "service/highlight_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/icon_button.h"
#include "ui/state_view.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

using identity::IdentityClient;

namespace {

// Scrolls the list's area to its end until every card is built; false if it does not get there.
bool scrollToEnd(HighlightsList& list, int count) {
    auto* area = qobject_cast<QScrollArea*>(list.stateView()->content());
    if (!area) {
        return false;
    }
    return QTest::qWaitFor(
        [&] {
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            return list.cards().size() == count;
        },
        60000);
}

// Waits until the list shows its cards, then paints the window at once; returns the milliseconds
// since `clock` started.
double paintedAfter(HighlightsList& list, QWidget& window, const QElapsedTimer& clock) {
    if (!QTest::qWaitFor([&] { return list.stateView()->state() == ui::StateView::State::Content; }, 30000)) {
        return -1;
    }
    window.repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Posts `count` highlights dated `day` (local noon) for the signed-in user.
bool postHighlights(const QString& token, const QDate& day, int count) {
    int done = 0;
    bool failed = false;
    const DateTime noon = DateTime::local(day.year(), day.month(), day.day(), 12);
    for (int i = 0; i < count; ++i) {
        const Highlight highlight(
            std::nullopt,
            QStringLiteral("Highlight %1: schedule deep work, review notes and plan the "
                           "week's priorities before the inbox.")
                .arg(i),
            noon, QStringLiteral("Notebook"), i % 3 ? std::nullopt : std::optional<QString>("A note"),
            std::nullopt, {QStringLiteral("focus"), QStringLiteral("planning")}, false, false);
        highlightRestService()
            .insertHighlight(token, insertHighlightBody(highlight))
            .then(
                nullptr, [&] { ++done; },
                [&](const RestError&) {
                    ++done;
                    failed = true;
                });
    }
    return QTest::qWaitFor([&] { return done == count; }, 120000) && !failed;
}

QList<Highlight> fetchDay(const QString& token, const QDate& day) {
    QList<Highlight> result;
    bool done = false;
    highlightRestService()
        .fetchHighlights(token, day.toString(Qt::ISODate))
        .then(
            nullptr,
            [&](const QList<Highlight>& list) {
                result = list;
                done = true;
            },
            [&](const RestError&) { done = true; });
    (void)QTest::qWaitFor([&] { return done; }, 30000);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyTheme(app);
    ui::Animations::setEnabled(false);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    // 600 highlights in one run: far above a person's daily allowance.
    qputenv("LUMIQUILL_MAX_HIGHLIGHTS_PER_DAY", "100000");
    TestServer server;
    const std::unique_ptr<IdentityClient> signedUp = startServerAndSignUp(server);
    if (!signedUp) {
        return 1;
    }
    IdentityClient& client = *signedUp;
    const QString token = *client.lastActiveToken();
    const QDate today = QDate::currentDate();
    // Today holds 500, yesterday 100, so a step back lands on 100 cards.
    if (!postHighlights(token, today, 500) || !postHighlights(token, today.addDays(-1), 100)) {
        std::fprintf(stderr, "could not store the highlights\n");
        return 1;
    }
    const QList<Highlight> all = fetchDay(token, today);
    std::printf("highlights stored: today %lld, yesterday %lld\n", qlonglong(all.size()),
                qlonglong(fetchDay(token, today.addDays(-1)).size()));

    // Answer to painted, on fake services that hand the list the server's answer.
    for (const int count : {100, 500}) {
        const QList<Highlight> answer = all.mid(0, count);
        std::vector<double> times;
        double memory = 0;
        double memoryAllBuilt = 0;
        qsizetype builtForWindow = 0;
        for (int run = 0; run < runs; ++run) {
            FakeScreenContext fake;
            fake.clock.set(DateTime::now());
            QWidget window;
            window.resize(1280, 800);
            auto* list = new HighlightsList(fake, &window);
            list->resize(1280, 800);
            window.show();
            if (!QTest::qWaitFor([&] { return !fake.rest.highlightLists.isEmpty(); }, 5000)) {
                return 1;
            }
            // Memory freed by the previous run goes back to the system first, so each run's growth counts.
            malloc_trim(0);
            const double before = residentMegabytes();
            QElapsedTimer clock;
            clock.start();
            fake.rest.highlightLists.last().resolve(answer);
            times.push_back(paintedAfter(*list, window, clock));
            memory = std::max(memory, residentMegabytes() - before);
            builtForWindow = list->cards().size();
            if (!scrollToEnd(*list, count)) {
                return 1;
            }
            window.repaint();
            memoryAllBuilt = std::max(memoryAllBuilt, residentMegabytes() - before);
        }
        std::printf(
            "answer to %d cards painted: median %.1f ms (min %.1f, max %.1f, %d runs); memory +%.1f MB with "
            "%lld cards built for the window, +%.1f MB with all %d built after scrolling to the end\n",
            count, median(times), *std::min_element(times.begin(), times.end()),
            *std::max_element(times.begin(), times.end()), runs, memory, qlonglong(builtForWindow),
            memoryAllBuilt, count);
    }

    // A day step on the real server: today (500) back to yesterday (100), click to painted.
    ScreenTestContext real(client);
    QWidget window;
    window.resize(1280, 800);
    auto* list = new HighlightsList(real.context(), &window);
    list->resize(1280, 800);
    window.show();
    std::vector<double> steps;
    std::vector<double> shown; // click to the cards built and the list showing them, before painting
    const QElapsedTimer* stepClock = nullptr;
    QObject::connect(list->stateView(), &ui::StateView::stateChanged, list, [&](ui::StateView::State state) {
        if (stepClock && state == ui::StateView::State::Content) {
            shown.push_back(double(stepClock->nsecsElapsed()) / 1e6);
        }
    });
    for (int run = 0; run < runs; ++run) {
        if (!QTest::qWaitFor([&] { return list->stateView()->state() == ui::StateView::State::Content; },
                             30000))
            return 1;
        QElapsedTimer clock;
        clock.start();
        stepClock = &clock;
        QTest::mouseClick(list->previousDayButton(), Qt::LeftButton);
        steps.push_back(paintedAfter(*list, window, clock));
        stepClock = nullptr;
        QTest::mouseClick(list->nextDayButton(), Qt::LeftButton); // back to today for the next run
    }
    // The request and its JSON on their own, for the share of the step that is not the screen's.
    std::vector<double> fetches;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        // The session's present token: the one taken at sign-up may have been renewed meanwhile.
        if (fetchDay(*client.lastActiveToken(), today.addDays(-1)).size() != 100) {
            return 1;
        }
        fetches.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("day step to 100 cards, click to painted: median %.1f ms (min %.1f, max %.1f, %d runs); "
                "click to cards built %.1f ms; the request and its JSON alone %.1f ms\n",
                median(steps), *std::min_element(steps.begin(), steps.end()),
                *std::max_element(steps.begin(), steps.end()), runs, median(shown), median(fetches));
    return 0;
}
