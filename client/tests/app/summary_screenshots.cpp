// Writes pictures of the Summaries tab (a summary being written over finished ones), the request form and
// a summary in full at 1280x800 for the documentation, against a real lumiquill-server with a fresh
// account. A local stand-in for the chat endpoint writes the summaries; it holds back the last one, so the
// list shows it being written. Run on a real X display with LUMIQUILL_SERVER set:
//   summary_screenshots <output folder>
#include "app/main_window_context.h"
#include "app/rest_services.h"
#include "app/restart_widget.h"
#include "app/tab_frame.h"
#include "await_pending.h"
#include "core/app_events.h"
#include "core/helper_date.h"
#include "fake_http_server.h"
#include "identity/identity_client.h"
#include "main_window_harness.h"
#include "moved_clock.h"
#include "screens/summaries/summarization_form_screen.h"
#include "screens/summaries/summarization_page.h"
#include "screens/summaries/summarization_screen.h"
#include "screens/summaries/summary_card.h"
#include "screens/summaries/summary_detail_screen.h"
#include "service/highlight_rest_service.h"
#include "service/rest_client.h"
#include "service/summary_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/bottom_nav_bar.h"
#include "ui/message_bar.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <cstdio>

using identity::IdentityClient;

namespace {

// Takes the pixels from the screen rather than from the widget, so anything lying over the window
// would be in the picture too. Returns whether the file could be written, and prints the outcome
// with its path either way.
bool save(QWidget& window, const QString& path) {
    QTest::qWait(400); // let the window map, load and paint
    QCoreApplication::processEvents();
    // Window id 0 means the whole screen, cut to the window's rectangle. The rectangle fits
    // because the window has no frame: with one, x() and y() would count the frame while width()
    // and height() would not.
    const QPixmap shot =
        window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height());
    const bool ok = shot.save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// Wraps the text the way a chat completion carries it, at choices[0].message.content, with status
// 200. The other members of such an answer are left out.
FakeResponse chatAnswer(const QString& markdown) {
    const Json answer{
        {"choices", Json::array({Json{{"message", Json{{"content", markdown.toStdString()}}}}})}};
    return FakeResponse::json(200, QByteArray::fromStdString(answer.dump()));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyTheme(app);
    // Without animations a picture cannot catch a page halfway through a transition.
    ui::Animations::setEnabled(false);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    FakeHttpServer chat;
    if (!chat.listen())
        return 1;
    // Holding is on from the first request, so every summary waits until answerHeld is called.
    // That lets the loop below pair each text with its request, and keeps the third summary
    // unfinished for the pictures.
    chat.setHolding(true);
    // The program and the server at noon: the passages of the last hours, and the summary of today, are
    // today's whatever the hour.
    const MovedClock clock = MovedClock::localNoon();
    TestServer server;
    server.setExtraArguments(
        QStringList{QStringLiteral("--scheduler-tick-seconds"), QStringLiteral("1"),
                    QStringLiteral("--summarizer-url"), chat.baseUrl() + QStringLiteral("/v1"),
                    QStringLiteral("--summarizer-model"), QStringLiteral("screenshots")} +
        clock.serverArguments());
    if (const QString problem = server.start(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    // The sign-up and the REST calls below come after this, since they are meant to reach the
    // server just started.
    server.useAsBackend();
    const std::unique_ptr<IdentityClient> signedUp = server.signUpNewUser(QStringLiteral("reader"));
    if (!signedUp)
        return 1;
    IdentityClient& client = *signedUp;
    const QString token = *client.lastActiveToken();

    const DateTime now = clock.now();
    // Times are counted in microseconds: 86,400,000,000 make a day, so this is exactly seven days
    // before now.
    const DateTime weekAgo = now.addMicroseconds(-7LL * 86'400'000'000);
    const QStringList passages = {
        "Schedule the quarterly planning meeting with the marketing team and send the agenda a week ahead.",
        "Renew the domain before the end of the month; the invoice is in the shared folder.",
        "Small daily habits compound; the environment decides more than motivation does.",
        "Systems beat goals: a goal sets the direction, a system makes the progress.",
        "Try the two-minute rule on the reading backlog: if it takes less, do it now."};
    // Gathers the outcome of all later steps. Each step stands left of "&& ok", so it still runs
    // after an earlier one has failed, and one failure is enough to keep the value false.
    bool ok = true;
    for (int i = 0; i < passages.size(); ++i) {
        // Passage i is dated i hours back (3,600,000,000 microseconds each): the first at noon,
        // the fifth at 08:00, all on the same day.
        const Highlight h(std::nullopt, passages[i], now.addMicroseconds(-qint64(i) * 3'600'000'000),
                          QStringLiteral("Notebook"), std::nullopt, std::nullopt, {}, false, false);
        ok = awaitPending(highlightRestService().insertHighlight(token, insertHighlightBody(h))).ok() && ok;
    }
    const QString written[] = {
        QStringLiteral("## Tasks\n\n- [ ] Schedule the quarterly planning meeting with the marketing team\n"
                       "- [ ] Renew the domain before the end of the month\n"
                       "- [ ] Try the two-minute rule on the reading backlog\n\n"
                       "| Task | When |\n|---|---|\n| Planning meeting | next week |\n| Domain | ~~Friday~~ "
                       "by the 31st |\n"),
        QStringLiteral(
            "The strongest statements of the week point one way: **systems beat goals**. Small daily "
            "habits compound; the environment decides more than motivation does.")};
    const QString types[] = {QStringLiteral("TASKS"), QStringLiteral("INSIGHTS")};
    // Two rounds, one after the other: i = 0 asks for TASKS over the past week, i = 1 for INSIGHTS
    // with now as both start and end. types and written share the index, so their orders must stay
    // in step.
    for (int i = 0; i < 2; ++i) {
        ok = awaitPending(summaryRestService().insertSummaries(
                              token, summaryRequestBody(i == 0 ? weekAgo : now, now, QStringLiteral("ALL"),
                                                        types[i], userTimeZoneId())))
                 .ok() &&
             ok;
        // The answer goes out only once exactly one request is held, so it cannot go to the wrong
        // summary.
        ok = QTest::qWaitFor([&] { return chat.heldCount() == 1; }, 30000) && ok;
        chat.answerHeld(chatAnswer(written[i]));
    }
    // Leaves time for the second answer to be taken in before the window opens and loads its list.
    QTest::qWait(1500);

    // The window is given the address of the clock and a reference to the client. Both are
    // declared earlier and so outlive it, as locals are destroyed in reverse order.
    MainWindowHarness window(client, 0, &clock);
    MainWindowContext& screens = window.screens;
    RestartWidget& root = *window.root;
    root.setWindowFlag(Qt::FramelessWindowHint);
    root.setGeometry(0, 0, 1280, 800);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root))
        return 1;
    // The layout is page 0 of the outer stack; the bottom bar and the summaries tab are both
    // reached through it.
    auto* top = root.findChild<ui::NavigationStack*>();
    auto* layout = qobject_cast<Layout*>(top->page(0));
    layout->navBar()->chooseItem(2);
    auto* tab = layout->findChild<SummarizationScreen*>();
    SummarizationPage* page = tab->page();
    // Both finished summaries must be listed before a third is requested, because the later steps
    // count on three cards.
    ok = QTest::qWaitFor([&] { return page->cards().size() == 2; }, 30000) && ok;

    // A third through the form: it shows as being written while the chat stand-in holds it back.
    auto* form = new SummarizationFormScreen(screens.context());
    navigation::openOverWindow(layout, form);
    // form() is null until the screen has built its form, and the lines below use it directly.
    ok = QTest::qWaitFor([&] { return form->form() != nullptr; }, 30000) && ok;
    form->form()->typeField()->comboBox()->setCurrentText(QStringLiteral("Tasks"));
    // Chosen for the picture only: it goes back to All before the request is sent.
    form->form()->categoryField()->comboBox()->setCurrentText(QStringLiteral("Data And AI"));
    // The day comes from the moved clock, not from the system date, so it agrees with the dates of
    // the passages.
    const QDate today = QDate::fromString(dateUTCToCalendarString(now), Qt::ISODate);
    form->form()->setInterval(today.addDays(-1), today);
    ok = save(root, out.filePath(QStringLiteral("summary_form.png"))) && ok;
    form->form()->categoryField()->comboBox()->setCurrentText(QStringLiteral("All"));
    form->form()->request();
    // The new summary is expected at the front, ahead of the two finished ones. The size is
    // checked first, so cards()[0] is read only when there are three.
    ok = QTest::qWaitFor([&] { return page->cards().size() == 3 && page->cards()[0]->isBeingWritten(); },
                         30000) &&
         ok;
    ok = save(root, out.filePath(QStringLiteral("summaries.png"))) && ok;

    // Clears a message bar that may still be up, so it does not show in the last picture.
    ui::MessageBarManager::of(&root)->dismiss();
    // The last of three cards is a finished one, as the summary still being written is at index 0.
    const QString id = page->cards()[2]->summary().id;
    navigation::openOverWindow(layout, new SummaryDetailScreen(screens.context(), id));
    QTest::qWait(800);
    ok = save(root, out.filePath(QStringLiteral("summary_detail.png"))) && ok;
    (void)QTest::qWaitFor([&] { return chat.heldCount() == 1; }, 10000);
    // Released only now that all pictures are taken; an earlier answer would have ended the "being
    // written" state. The wait before it does not count towards the exit code.
    chat.answerHeld(chatAnswer(QStringLiteral("Done.")));
    return ok ? 0 : 1;
}
