// Writes pictures of Home (empty and with highlights, the Daily Review card above them), the Library, a
// highlight's detail, the full capture screen, the edit form, the Library's search results (with the
// matched words marked, and none found), and the Daily Review (a highlight in it and the done state) at
// 1280x800 for the documentation, against a real lumiquill-server with a fresh account. The program and
// the server run at noon, so highlights posted hours back are still today's; those for the review are
// posted days back before anything asks for the review, since the day's review is chosen once.
// Run on a real X display with LUMIQUILL_SERVER set:
//   highlight_screenshots <output folder>
#include "app/main_window_context.h"
#include "app/rest_services.h"
#include "app/restart_widget.h"
#include "app/tab_frame.h"
#include "await_pending.h"
#include "core/environment.h"
#include "core/helper_date.h"
#include "identity/identity_client.h"
#include "main_window_harness.h"
#include "moved_clock.h"
#include "platform/memory_secure_store.h"
#include "screens/capture/capture_highlight_screen.h"
#include "screens/highlights/highlight_card.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "screens/home/daily_review_card.h"
#include "screens/home/home_view.h"
#include "screens/library/library_highlights_screen.h"
#include "screens/library/library_search.h"
#include "screens/library/search_results_view.h"
#include "screens/review/review_screen.h"
#include "service/highlight_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/bottom_nav_bar.h"
#include "ui/button.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <cstdio>

using identity::IdentityClient;

namespace {

bool save(QWidget& window, const QString& path) {
    QTest::qWait(400); // let the window map, load and paint
    QCoreApplication::processEvents();
    // The picture is cut out of the screen at the window's place, so it holds whatever is visible
    // there; the window has to be on top and fully on the screen.
    const QPixmap shot =
        window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height());
    const bool ok = shot.save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// Stores one highlight by calling the REST service directly, past the program's own screens, and
// waits for the reply. The client must be signed in already, since its token is dereferenced. An
// empty source or comment is sent as absent, not as an empty string.
bool post(IdentityClient& client, const Clock& clock, const QString& content, const QString& source,
          const QString& comment, const QStringList& tags, int minutesAgo) {
    // The product is widened to 64 bits first: five days are 7200 minutes or 432,000,000,000
    // microseconds, far beyond a 32-bit int.
    const DateTime created = clock.now().toUtc().addMicroseconds(-qint64(minutesAgo) * 60 * 1'000'000);
    const Highlight highlight(
        std::nullopt, content, created, source.isEmpty() ? std::nullopt : std::optional(source),
        comment.isEmpty() ? std::nullopt : std::optional(comment), std::nullopt, tags, false, false);
    return awaitPending(highlightRestService().insertHighlight(*client.lastActiveToken(),
                                                               insertHighlightBody(highlight)))
        .ok();
}

} // namespace

// Takes the pictures in one long session in which each step builds on the highlights and the page
// the earlier ones left. A failed set-up returns 1 at once; later failures are gathered in ok, so
// the remaining pictures are still tried.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyTheme(app);
    // Without transitions no picture can catch a page halfway through one.
    ui::Animations::setEnabled(false);
    // The folder is not created here: it must exist, or the pictures cannot be written.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    // One clock serves the posts, the server and the window. From noon, the largest age used for
    // today's highlights, 300 minutes, gives 07:00 on the same day; from 02:00 it would fall on
    // the day before.
    const MovedClock clock = MovedClock::localNoon();
    TestServer server;
    // The clock's arguments have to be set before start(), which launches the server with them.
    server.setExtraArguments(clock.serverArguments());
    if (const QString problem = server.start(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    server.useAsBackend();
    // Owns the client for the whole run. It is declared before the window, so the window built on
    // it is destroyed first.
    const std::unique_ptr<IdentityClient> signedUp = server.signUpNewUser(QStringLiteral("reader"));
    if (!signedUp) {
        return 1;
    }
    IdentityClient& client = *signedUp;
    constexpr int kDayMinutes = 24 * 60;
    // This highlight and the next are three and five days old, so they do not count as today's and
    // Home can still show its empty state.
    post(client, clock,
         QStringLiteral("What gets written down gets remembered; what gets reviewed gets used."),
         QStringLiteral("A reader's notebook"), QStringLiteral("Why the review exists at all."),
         {QStringLiteral("reading"), QStringLiteral("memory")}, 3 * kDayMinutes);
    post(client, clock,
         QStringLiteral("A plan is a list of decisions made early, so that later you only have to act."),
         QStringLiteral("Planning notes"), {}, {QStringLiteral("planning")}, 5 * kDayMinutes);

    MainWindowHarness window(client, 0, &clock);
    MainWindowContext& screens = window.screens;
    RestartWidget& root = *window.root;
    // Without a frame, x() and y() are the corner of the content itself, so the area that save()
    // grabs is exactly the 1280x800 set below.
    root.setWindowFlag(Qt::FramelessWindowHint);
    root.setGeometry(0, 0, 1280, 800);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        return 1;
    }
    auto* top = root.findChild<ui::NavigationStack*>();
    // The first page of the stack holds the tabs and stays there throughout; the screens opened
    // below go on top of it and popToFirst() uncovers it again. That is why layout and home can be
    // used to the end.
    auto* layout = qobject_cast<Layout*>(top->page(0));
    auto* home = layout->findChild<HomeView*>();
    bool ok =
        QTest::qWaitFor([&] { return home->recentView()->state() == ui::StateView::State::Empty; }, 30000);
    // The new step stands to the left of ok here and below, so that it runs even after an earlier
    // failure; with ok first, && would skip it.
    ok = save(root, out.filePath(QStringLiteral("home_empty.png"))) && ok;

    // The ages of 180, 12 and 1 minutes put the next three highlights at 09:00, 11:48 and 11:59.
    post(client, clock,
         QStringLiteral("Small daily habits compound into large results; the environment decides more than "
                        "motivation does."),
         QStringLiteral("Book notes, ch. 1"), {}, {QStringLiteral("habits")}, 180);
    post(client, clock,
         QStringLiteral(
             "Correctness first, then clarity, and only then speed: measure before you optimise anything."),
         QStringLiteral("Engineering notes"),
         QStringLiteral("The rule I keep forgetting when a benchmark tempts me."),
         {QStringLiteral("refactoring"), QStringLiteral("tests")}, 12);
    post(client, clock,
         QStringLiteral("## Deep work\n\nSchedule **long, undisturbed blocks** for the work that matters:\n\n"
                        "- one task per block\n- notifications off\n- a clear finishing line"),
         QString(), {}, {QStringLiteral("focus")}, 1);
    // The posts went straight to the server, so the change is announced by hand before waiting for
    // Home to show them.
    highlightUpdateController().add();
    // Three cards are today's highlights; the two older ones are not among them.
    ok = QTest::qWaitFor([&] { return home->cards().size() == 3; }, 30000) && ok;
    ok = save(root, out.filePath(QStringLiteral("home.png"))) && ok;

    layout->navBar()->chooseItem(1);
    QTest::qWait(800);
    ok = save(root, out.filePath(QStringLiteral("library.png"))) && ok;

    // This and cards()[1] further down count on the three cards waited for above.
    const std::optional<QString> id = home->cards().first()->highlight().id;
    navigation::openOverWindow(layout, new HighlightDetailScreen(screens.context(), id.value_or(QString())));
    QTest::qWait(800);
    ok = save(root, out.filePath(QStringLiteral("highlight_detail.png"))) && ok;
    top->popToFirst();

    auto* capture = new CaptureHighlightScreen(screens.context());
    navigation::openOverWindow(layout, capture);
    // form() can still be null after the screen opens, so the fields are filled in only once it
    // exists.
    ok = QTest::qWaitFor([&] { return capture->form() != nullptr; }, 30000) && ok;
    capture->form()->sourceField()->setText(QStringLiteral("The Pragmatic Reader"));
    capture->form()->highlightField()->setText(QStringLiteral(
        "Reading widely is how a mind keeps its range; notes are how it keeps what it found."));
    capture->form()->addTag(QStringLiteral("reading"));
    capture->form()->addTag(QStringLiteral("notes"));
    ok = save(root, out.filePath(QStringLiteral("capture_screen.png"))) && ok;
    // The form is left without being submitted, so the capture adds no highlight to the later
    // pictures.
    top->popToFirst();

    // The edit form, opened from the detail's Edit.
    auto* detail =
        new HighlightDetailScreen(screens.context(), home->cards()[1]->highlight().id.value_or(QString()));
    navigation::openOverWindow(layout, detail);
    // Edit is not enabled until the detail is ready for it, so the click has to wait.
    ok = QTest::qWaitFor([&] { return detail->editButton()->isEnabled(); }, 30000) && ok;
    detail->editButton()->click();
    QTest::qWait(800);
    ok = save(root, out.filePath(QStringLiteral("highlight_edit.png"))) && ok;
    top->popToFirst();

    // The Library's search: a prefix marked in the passages it starts, then a query nothing matches.
    post(client, clock,
         QStringLiteral(
             "Good work needs long stretches of attention; shallow work only fills the gaps between "
             "them."),
         QStringLiteral("Reading notes"), QStringLiteral("Block the mornings."), {QStringLiteral("focus")},
         240);
    // Together with the post before it, this gives the query "wor" both "work" and a capitalised
    // "Working" to mark. They are posted only now, so the earlier pictures do not contain them.
    post(client, clock,
         QStringLiteral(
             "Working in the open invites feedback early, when it is still cheap to change course."),
         QStringLiteral("Team handbook"), {}, {QStringLiteral("collaboration")}, 300);
    auto* library = layout->findChild<LibraryHighlightsScreen*>();
    layout->navBar()->chooseItem(1);
    QTest::qWait(400);
    // Starts a search and waits up to 30 seconds for the given state. The two calls below wait for
    // different states, so the second cannot be satisfied by what the first left behind.
    const auto search = [&](const QString& query, LibrarySearch::State state) {
        library->searchFor(query);
        return QTest::qWaitFor([&] { return library->search().state() == state; }, 30000);
    };
    ok = search(QStringLiteral("wor"), LibrarySearch::State::Results) && ok;
    ok = save(root, out.filePath(QStringLiteral("library_search.png"))) && ok;
    // None of the highlights posted here has this tag.
    ok = search(QStringLiteral("tag:gardening"), LibrarySearch::State::Empty) && ok;
    ok = save(root, out.filePath(QStringLiteral("library_search_empty.png"))) && ok;

    // The Daily Review from Home's card, driven by its keys: a highlight marked favourite, then the end.
    layout->navBar()->chooseItem(0);
    DailyReviewCard* card = home->reviewCard();
    // isVisible() is true only when the parents are shown too, so this waits both for Home to be
    // the current tab and for the card to offer its button.
    ok = QTest::qWaitFor([&] { return card->button()->isVisible(); }, 30000) && ok;
    card->button()->click();
    auto* review = qobject_cast<ReviewScreen*>(top->currentPage());
    // If the click opened some other page, the cast gives null and the wait is skipped. Otherwise
    // the view must exist and its progress label must have text before the keys make sense.
    ok = review &&
         QTest::qWaitFor([&] { return review->view() && !review->view()->progressLabel()->text().isEmpty(); },
                         30000) &&
         ok;
    // Skipping this block does not pass for success: ok is already false in that case.
    if (review && review->view()) {
        ReviewView* view = review->view();
        // The keys are window shortcuts: they need the window active, which nothing else here does.
        root.activateWindow();
        ok = QTest::qWaitForWindowActive(&root) && ok;
        QTest::keyClick(view, Qt::Key_F);
        // The picture waits until the session itself holds the favourite mark; current() may be
        // empty, so it is tested first.
        ok = QTest::qWaitFor(
                 [&] { return view->session().current() && view->session().current()->favourite; }, 30000) &&
             ok;
        ok = save(root, out.filePath(QStringLiteral("review.png"))) && ok;
        // Two answers at most, one for each highlight posted days back; the bound keeps a review
        // that never ends from looping.
        for (int answered = 0; answered < 2 && !view->donePage()->isVisible(); ++answered) {
            // The label's text is remembered before the key is pressed. A changed text or the done
            // page shows that the answer was taken, so the next key cannot land on the same
            // highlight.
            const QString shown = view->progressLabel()->text();
            QTest::keyClick(view, Qt::Key_1);
            ok = QTest::qWaitFor(
                     [&] { return view->donePage()->isVisible() || view->progressLabel()->text() != shown; },
                     30000) &&
                 ok;
        }
        // The loop can also end on its count, so reaching the done page is checked separately.
        ok = view->donePage()->isVisible() && ok;
        ok = save(root, out.filePath(QStringLiteral("review_done.png"))) && ok;
    }
    // The exit status is 0 only when the waits gathered in ok succeeded and the pictures were
    // written.
    return ok ? 0 : 1;
}
