// The Library tab in the main layout on a real window against lumiquill-server and its identity stand-in:
// today's cards, a deletion through the dialog, an earlier day reloaded by a saved highlight and left for
// today by selecting the tab again, days picked in the picker requested exactly in the process's zone
// (ctest runs this under Pacific/Auckland and America/Los_Angeles), and a search typed, its result opened
// and edited, the change seen in the results without searching again.
#include "app/main_window_context.h"
#include "app/rest_services.h"
#include "app/tab_frame.h"
#include "await_pending.h"
#include "core/app_events.h"
#include "core/environment.h"
#include "core/helper_date.h"
#include "identity/identity_client.h"
#include "platform/memory_secure_store.h"
#include "screens/capture/capture_highlight_screen.h"
#include "screens/highlights/highlight_card.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "screens/library/highlights_list.h"
#include "screens/library/library_highlights_screen.h"
#include "screens/library/library_search.h"
#include "screens/library/search_results_view.h"
#include "service/highlight_rest_service.h"
#include "test_server.h"
#include "ui/alert_dialog.h"
#include "ui/animation.h"
#include "ui/app_bar.h"
#include "ui/bottom_nav_bar.h"
#include "ui/button.h"
#include "ui/date_picker.h"
#include "ui/icon_button.h"
#include "ui/message_bar.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using identity::IdentityClient;

namespace {

// Upper bound for a single wait on the server. The waits return as soon as their condition holds,
// so the size of this value costs time only when a test is about to fail.
constexpr int kTimeoutMs = 30000; // Argon2id hashing is slow under sanitizers
constexpr int kLibraryTab = 1;
// 24 hours x 3600 seconds x 1'000'000 microseconds. The product does not fit in 32 bits, hence the
// 64-bit type.
constexpr qint64 kDayMicroseconds = 86'400'000'000;

// The program's highlight client, noting the date of every day list it asks for.
class RecordingHighlights final : public HighlightRestService {
public:
    // Only a reference is kept, so the wrapped service has to outlive this object. Every override
    // passes its arguments on unchanged and hands back the real answer, so the screens still talk
    // to the server.
    explicit RecordingHighlights(HighlightRestService& real)
        : real_(real) {}
    // Dates in the order of the calls, repeats included, so that a test can count how often one
    // day was asked for. init() empties it before each test.
    QStringList requestedDates;
    QStringList searches;

    Pending<QList<Highlight>> fetchHighlights(const QString& token, const QString& date) override {
        // Noted before the call is passed on, so a request counts even while its answer is
        // outstanding or if it fails.
        requestedDates << date;
        return real_.fetchHighlights(token, date);
    }
    Pending<Highlight> fetchHighlight(const QString& token, const QString& id) override {
        return real_.fetchHighlight(token, id);
    }
    Pending<HighlightTotals> getHighlightTotals(const QString& token) override {
        return real_.getHighlightTotals(token);
    }
    Pending<void> insertHighlight(const QString& token, const Json& highlight) override {
        return real_.insertHighlight(token, highlight);
    }
    Pending<void> deleteHighlight(const QString& token, const QString& id) override {
        return real_.deleteHighlight(token, id);
    }
    Pending<ImportReport> importHighlights(const QString& token, const HighlightImportRequest& request,
                                           RestClient::Progress sent) override {
        return real_.importHighlights(token, request, std::move(sent));
    }
    Pending<HighlightSearchPage> searchHighlights(const QString& token, const QString& query,
                                                  const std::optional<QString>& cursor, int limit,
                                                  const std::optional<QString>& timeZone) override {
        // Only the query text is noted, not the cursor. A further page of the same query would
        // therefore appear as a second entry.
        searches << query;
        return real_.searchHighlights(token, query, cursor, limit, timeZone);
    }
    Pending<Highlight> updateHighlight(const QString& token, const QString& id, const Json& fields) override {
        return real_.updateHighlight(token, id, fields);
    }
    Pending<DailyReview> fetchReview(const QString& token, const std::optional<QString>& timeZone) override {
        return real_.fetchReview(token, timeZone);
    }
    Pending<DailyReview> answerReview(const QString& token, const QString& id, ReviewAction action,
                                      const std::optional<QString>& timeZone) override {
        return real_.answerReview(token, id, action, timeZone);
    }
    Pending<HighlightChangesPage>
    fetchHighlightChanges(const QString& token, const std::optional<QString>& since, int limit) override {
        return real_.fetchHighlightChanges(token, since, limit);
    }

private:
    HighlightRestService& real_;
};

// The id stays empty because the highlight has not been stored yet; the cards later carry an id
// that came back from the server. The creation time decides under which day the highlight is
// listed.
Highlight newHighlight(const QString& content, const DateTime& created) {
    return Highlight(std::nullopt, content, created, QStringLiteral("e2e"), std::nullopt, std::nullopt, {},
                     false, false);
}

} // namespace

// The tests share one server and one newly signed-up account, and what they save stays there for
// the tests after them. Qt Test runs the slots in the order of declaration, and the first test
// counts on finding exactly its own two highlights for today, so a test that saves something for
// today has to be declared after it. The later tests are written to accept what is left over.
class TestLibraryE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void todaysCardsAndDeleteThroughTheDialog();
    void earlierDayReloadsThenTabReturnsToToday();
    void pickedDayIsRequestedExactly_data();
    void pickedDayIsRequestedExactly();
    void searchOpenEditAndSeeTheChange();

private:
    void openScreen();
    void selectTab(int index);
    HighlightsList* list() const { return screen_->list(); }
    QList<Highlight> serverDay(const QString& date);

    // Declared first and therefore destroyed last, after the client and the context that talk to
    // it.
    TestServer server_;
    std::unique_ptr<IdentityClient> client_;
    std::unique_ptr<RecordingHighlights> recorder_;
    std::unique_ptr<MainWindowContext> main_;
    std::unique_ptr<ui::NavigationStack> window_;
    // Set by openScreen() and valid only while window_ lives. cleanup() destroys the window after
    // each test, so a test has to open the screen before it uses layout_, screen_ or list().
    Layout* layout_ = nullptr;
    LibraryHighlightsScreen* screen_ = nullptr;
};

void TestLibraryE2e::initTestCase() {
    // Sends Qt's standard locations to test directories, so that the run leaves the user's own
    // settings and data alone.
    QStandardPaths::setTestModeEnabled(true);
    ui::applyTheme(*qApp);
    // Without animations, page changes and dialogs do not add transition times to the waits below.
    ui::Animations::setEnabled(false);
    LUMIQUILL_START_TEST_SERVER(server_);
    server_.useAsBackend();
    client_ = server_.signUpNewUser(QStringLiteral("library"), kTimeoutMs);
    // A failed check here ends the set-up, and Qt Test then runs none of the test functions. The
    // context below dereferences the client, so this has to come first.
    QVERIFY(client_);

    recorder_ = std::make_unique<RecordingHighlights>(highlightRestService());
    const Backend::Services real = MainWindowContext::restServices();
    // Only the highlight service is replaced by the recorder; the others are the ones the program
    // itself uses. The context refers to the client and the recorder, so both have to exist before
    // it and outlive it.
    main_ = std::make_unique<MainWindowContext>(
        *client_, Backend::Services{*recorder_, real.summaries, real.notifications, real.usageLimits,
                                    real.support, real.account});
}

// Runs before each test and also before each data row. Checks such as "this day was requested
// once" rely on starting from empty lists.
void TestLibraryE2e::init() {
    recorder_->requestedDates.clear();
    recorder_->searches.clear();
}

// Also runs after a test that stopped at a failed check, so the next one never starts with the old
// window still open.
void TestLibraryE2e::cleanup() {
    window_.reset();
}

// Taken down from the outside in: the window's pages use the context, and the context uses the
// client.
void TestLibraryE2e::cleanupTestCase() {
    window_.reset();
    main_.reset();
    client_.reset();
}

// The main layout as the window's first page, on the Library tab.
void TestLibraryE2e::openScreen() {
    window_ = std::make_unique<ui::NavigationStack>();
    layout_ = new Layout(main_->context());
    window_->push(layout_, ui::NavigationStack::Transition::None);
    window_->resize(1280, 800);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // The layout keeps one page stack per tab; the Library screen is the bottom page of its own.
    screen_ = qobject_cast<LibraryHighlightsScreen*>(layout_->tabStack(kLibraryTab)->page(0));
    QVERIFY(screen_);
    selectTab(kLibraryTab);
}

void TestLibraryE2e::selectTab(int index) {
    ui::BottomNavBar* bar = layout_->navBar();
    // The items are areas of a single bar widget, so the click is aimed at the middle of the
    // item's rectangle instead of at a child button.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(index).center());
    QTRY_COMPARE(layout_->currentIndex(), index);
}

// Asks the server itself, so that a test can compare what is stored with what the screen shows. A
// failed request is logged and gives an empty list. The call goes through the context's backend
// and so through the recorder, which means its date is noted as well; a test that counts requests
// has to clear the list after calling this.
QList<Highlight> TestLibraryE2e::serverDay(const QString& date) {
    const auto fetched = awaitPending(main_->context().backend.fetchHighlights(date), kTimeoutMs);
    if (!fetched.ok()) {
        qWarning("fetchHighlights(%s): %s", qPrintable(date), qPrintable(fetched.errorText()));
    }
    return fetched.value.value_or(QList<Highlight>());
}

void TestLibraryE2e::todaysCardsAndDeleteThroughTheDialog() {
    Backend& backend = main_->context().backend;
    const DateTime now = DateTime::now();
    for (const QString& text : {QStringLiteral("First of today"), QStringLiteral("Second of today")}) {
        // Comparing the error text, instead of only testing for success, puts the reason for a
        // refusal into the test log.
        QCOMPARE(
            awaitPending(backend.insertHighlight(insertHighlightBody(newHighlight(text, now))), kTimeoutMs)
                .errorText(),
            QString());
    }
    const QString today = dateUTCToCalendarString(now);
    // Confirms the starting point on the server first, so a wrong number of cards further down can
    // only come from the screen.
    QCOMPARE(serverDay(today).size(), 2);

    openScreen();
    QTRY_COMPARE_WITH_TIMEOUT(list()->cards().size(), 2, kTimeoutMs);
    QCOMPARE(list()->requestedDate(), today);
    QVERIFY(recorder_->requestedDates.contains(today));
    QCOMPARE(list()->dateButton()->text(), today);

    // "Cancel" leaves everything as it was.
    QTest::mouseClick(list()->cards()[0]->deleteButton(), Qt::LeftButton);
    // The dialog deletes itself when it closes, and the QPointer then turns null. That is how the
    // test sees that it is gone.
    QPointer<ui::AlertDialog> dialog = window_->findChild<ui::AlertDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    QTest::mouseClick(dialog->actions()[0], Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(serverDay(today).size(), 2);
    QCOMPARE(list()->cards().size(), 2);

    // "Delete" removes it on the server, and the day reloads without it.
    const QString deletedId = *list()->cards()[0]->highlight().id;
    QTest::mouseClick(list()->cards()[0]->deleteButton(), Qt::LeftButton);
    dialog = window_->findChild<ui::AlertDialog*>();
    QVERIFY(dialog);
    // Looked up by its label, so the test does not depend on where "Delete" stands among the
    // actions. It stays null if there is no such button, which the check after the loop catches.
    ui::Button* confirm = nullptr;
    for (ui::Button* button : dialog->actions()) {
        if (button->text() == QLatin1String("Delete")) {
            confirm = button;
        }
    }
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    auto* bar = ui::MessageBarManager::find(window_.get());
    // Looked up again on every try, because the bar may not exist yet when the click returns. The
    // inner parentheses keep the assignment and the test together as one condition.
    QTRY_VERIFY_WITH_TIMEOUT((bar = ui::MessageBarManager::find(window_.get())) && bar->isShowing(),
                             kTimeoutMs);
    QCOMPARE(bar->text(), QStringLiteral("Highlight deleted."));
    QCOMPARE(bar->kind(), ui::MessageKind::Success);
    // The message and the reloaded day arrive separately, so the list gets a wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(list()->cards().size(), 1, kTimeoutMs);
    QVERIFY(list()->cards()[0]->highlight().id != deletedId);
    const QList<Highlight> left = serverDay(today);
    QCOMPARE(left.size(), 1);
    QVERIFY(left[0].id != deletedId);
    QCOMPARE(list()->requestedDate(), today);
}

void TestLibraryE2e::earlierDayReloadsThenTabReturnsToToday() {
    openScreen();
    const DateTime now = DateTime::now();
    const QString today = dateUTCToCalendarString(now);
    QTRY_VERIFY_WITH_TIMEOUT(list()->stateView()->state() != ui::StateView::State::Loading, kTimeoutMs);
    // One highlight is left from the deletion test, or none if this test is run alone. Taking the
    // number from the screen and checking it against the server makes both cases work.
    const qsizetype todays = list()->cards().size();
    QCOMPARE(todays, serverDay(today).size());

    // The clicks do not wait for answers, so two days are passed over while their requests may
    // still be under way.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(list()->previousDayButton(), Qt::LeftButton);
    }
    // 3 x 86'400'000'000 = 259'200'000'000 microseconds back from now, the same three days as the
    // clicks above.
    const DateTime earlierPoint = now.addMicroseconds(-3 * kDayMicroseconds);
    const QString earlier = dateUTCToCalendarString(earlierPoint);
    QCOMPARE(list()->dateButton()->text(), earlier);
    // The account has nothing on that day yet, so the empty state shows that its answer has
    // arrived. Saving before this point could let the first load already bring the new highlight,
    // and the reload would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(list()->stateView()->state() == ui::StateView::State::Empty, kTimeoutMs);

    // Saved while the earlier day is shown (as the capture screen does): that day reloads and stays.
    QCOMPARE(awaitPending(
                 main_->context().backend.insertHighlight(insertHighlightBody(newHighlight(
                     QStringLiteral("Saved for an earlier day"),
                     DateTime::local(earlierPoint.year(), earlierPoint.month(), earlierPoint.day(), 12)))),
                 kTimeoutMs)
                 .errorText(),
             QString());
    // Drops the requests made by the clicks, so the count below covers the reload alone.
    recorder_->requestedDates.clear();
    // Inserting through the backend does not tell the screen anything; this event does, and makes
    // it load the shown day again.
    main_->context().events.highlightUpdate.add();
    QTRY_COMPARE_WITH_TIMEOUT(list()->cards().size(), 1, kTimeoutMs);
    QCOMPARE(list()->cards()[0]->highlight().content, QStringLiteral("Saved for an earlier day"));
    QCOMPARE(recorder_->requestedDates.count(earlier), 1);
    QCOMPARE(list()->requestedDate(), earlier);
    QCOMPARE(list()->dateButton()->text(), earlier);

    // Another tab leaves the Library alone; the Library again shows today.
    selectTab(0);
    // There is no event to wait for, since the point is that nothing happens. The pause gives an
    // unwanted reload time to show up in the recorder.
    QTest::qWait(50);
    QCOMPARE(recorder_->requestedDates.count(earlier), 1);
    QCOMPARE(list()->requestedDate(), earlier);
    selectTab(kLibraryTab);
    QTRY_COMPARE(list()->requestedDate(), today);
    QVERIFY(recorder_->requestedDates.contains(today));
    QCOMPARE(list()->dateButton()->text(), today);
    // Back to the number seen at the start: the highlight saved for the earlier day must not
    // appear under today.
    QTRY_COMPARE_WITH_TIMEOUT(list()->cards().size(), todays, kTimeoutMs);
}

// Each row saves one highlight on its day and one on the day after, and then expects exactly one
// card on each. As the account is shared, the days of two rows have to lie at least two days
// apart. Row days also have to be within what the picker offers.
void TestLibraryE2e::pickedDayIsRequestedExactly_data() {
    QTest::addColumn<QDate>("day");
    QTest::newRow("ordinary day") << QDate(2026, 6, 10);
    QTest::newRow("summer time ends in Auckland") << QDate(2026, 4, 5);
    QTest::newRow("summer time starts in Los Angeles") << QDate(2026, 3, 8);
    QTest::newRow("first pickable day") << QDate(2000, 1, 1);
}

// A highlight saved at local noon of the picked day and one of the day after: the picker's day is the
// label, the request and the list, whatever the zone.
void TestLibraryE2e::pickedDayIsRequestedExactly() {
    QFETCH(QDate, day);
    Backend& backend = main_->context().backend;
    const QString tag = day.toString(Qt::ISODate);
    for (int offset : {0, 1}) {
        const QDate d = day.addDays(offset);
        // For the row 2026-04-05 this gives "2026-04-05 +0" on the 5th and "2026-04-05 +1" on the
        // 6th, so a card's text tells which day it belongs to.
        const QString text = QStringLiteral("%1 +%2").arg(tag).arg(offset);
        // Noon is far enough from both midnights that a clock change of an hour cannot move the
        // highlight to a neighbouring day.
        QCOMPARE(awaitPending(backend.insertHighlight(insertHighlightBody(
                                  newHighlight(text, DateTime::local(d.year(), d.month(), d.day(), 12)))),
                              kTimeoutMs)
                     .errorText(),
                 QString());
    }

    openScreen();
    QTRY_VERIFY_WITH_TIMEOUT(list()->stateView()->state() != ui::StateView::State::Loading, kTimeoutMs);
    QTest::mouseClick(list()->dateButton(), Qt::LeftButton);
    QPointer<ui::DatePickerDialog> picker = list()->datePicker();
    QVERIFY(picker && picker->isVisible());
    QVERIFY(picker->selectDate(day));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    QTRY_VERIFY(picker.isNull());

    QCOMPARE(list()->dateButton()->text(), tag);
    QCOMPARE(list()->requestedDate(), tag);
    // Exactly one request for the picked day; opening the screen asked for today, which is a
    // different date.
    QCOMPARE(recorder_->requestedDates.count(tag), 1);
    QTRY_COMPARE_WITH_TIMEOUT(list()->cards().size(), 1, kTimeoutMs);
    QCOMPARE(list()->cards()[0]->highlight().content, tag + QStringLiteral(" +0"));

    // The next day from the picked midnight is the next calendar day, also after a 25-hour day.
    QTest::mouseClick(list()->nextDayButton(), Qt::LeftButton);
    const QString next = day.addDays(1).toString(Qt::ISODate);
    QCOMPARE(list()->dateButton()->text(), next);
    QCOMPARE(list()->requestedDate(), next);
    // The picked day had one card as well, so the count alone could not tell the two days apart.
    // The content state is awaited first, and the text is compared last.
    QTRY_COMPARE_WITH_TIMEOUT(list()->stateView()->state(), ui::StateView::State::Content, kTimeoutMs);
    QCOMPARE(list()->cards().size(), 1);
    QCOMPARE(list()->cards()[0]->highlight().content, tag + QStringLiteral(" +1"));
}

// Typed in the field, a word's prefix finds its passage, marked; the card opens the detail, whose Edit
// saves a new passage on the server; back in the Library the result and the day's card show it, with no
// search or day sent again.
void TestLibraryE2e::searchOpenEditAndSeeTheChange() {
    Backend& backend = main_->context().backend;
    // Asks for a single result just to learn whether the server offers the search. Only a 404
    // skips the test; any other failure is a real one and stops at the check below.
    const auto probe = awaitPending(
        backend.searchHighlights(QStringLiteral("x"), std::nullopt, 1, std::nullopt), kTimeoutMs);
    if (!probe.ok() && probe.error && probe.error->httpStatus == 404) {
        QSKIP("this lumiquill-server has no highlight search");
    }
    QVERIFY2(probe.ok(), qPrintable(probe.errorText()));
    // The probe went through the recorder too and would otherwise count as a search made by the
    // screen.
    recorder_->searches.clear();
    const DateTime now = DateTime::now();
    for (const QString& text :
         {QStringLiteral("Rivers carve canyons through patience"), QStringLiteral("Mountains rise slowly")})
        QCOMPARE(
            awaitPending(backend.insertHighlight(insertHighlightBody(newHighlight(text, now))), kTimeoutMs)
                .errorText(),
            QString());

    openScreen();
    // At least two, not exactly two, because the earlier tests may have left a highlight for
    // today.
    QTRY_VERIFY_WITH_TIMEOUT(list()->cards().size() >= 2, kTimeoutMs);
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* field = screen_->searchField()->lineEdit();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("canyo"));
    SearchResultsView* results = screen_->results();
    QTRY_COMPARE_WITH_TIMEOUT(results->cards().size(), 1, kTimeoutMs);
    QCOMPARE(recorder_->searches, QStringList{"canyo"}); // one search for the burst of keys
    HighlightCard* card = results->cards()[0];
    QVERIFY2(card->contentText().contains(QStringLiteral("canyons")), qPrintable(card->contentText()));
    QVERIFY(!card->marks(card->contentIndex()).empty());
    const auto firstMark = card->marks(card->contentIndex()).front();
    // The mark has to begin where the typed prefix begins, at "canyo" within "canyons". How far it
    // extends is not checked here.
    QCOMPARE(card->contentText().mid(firstMark.start, 5), QStringLiteral("canyo"));

    QTest::mouseClick(card->viewButton(), Qt::LeftButton);
    // The detail opens on the window's own stack, above the whole layout, and not inside the
    // Library tab's stack.
    auto* detail = qobject_cast<HighlightDetailScreen*>(window_->currentPage());
    QVERIFY(detail);
    // The button becomes usable only some time after the page opens, so clicking at once could do
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(detail->editButton()->isEnabled(), kTimeoutMs);
    QTest::mouseClick(detail->editButton(), Qt::LeftButton);
    auto* edit = qobject_cast<CaptureHighlightScreen*>(window_->currentPage());
    QVERIFY(edit && edit->form());
    QCOMPARE(edit->form()->highlightField()->text(), QStringLiteral("Rivers carve canyons through patience"));
    edit->form()->highlightField()->setText(QStringLiteral("Rivers carve canyons through persistence"));
    edit->form()->addTag(QStringLiteral("geology"));
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    // A successful save closes the editor and returns to the very same detail page, which then has
    // to show the new text itself.
    QTRY_COMPARE_WITH_TIMEOUT(window_->currentPage(), detail, kTimeoutMs);
    QTRY_COMPARE(detail->view()->highlight()->content,
                 QStringLiteral("Rivers carve canyons through persistence"));
    QCOMPARE(detail->view()->highlight()->tags, QStringList{"geology"});

    // Taken just before going back, so that the comparison below covers exactly what returning to
    // the Library sends.
    const QStringList daysBefore = recorder_->requestedDates;
    detail->findChild<ui::AppBar*>()->backButton()->click();
    QTRY_COMPARE(window_->currentPage(), layout_);
    // The card is fetched from the results again instead of using the earlier pointer, so this
    // holds whether the card was updated or replaced.
    QTRY_COMPARE(results->cards()[0]->contentText(),
                 QStringLiteral("Rivers carve canyons through persistence"));
    QCOMPARE(results->cards()[0]->tagTexts(), QStringList{"geology"});
    QCOMPARE(recorder_->searches, QStringList{"canyo"});
    QCOMPARE(recorder_->requestedDates, daysBefore);

    // Back in the field, Esc shows the day, whose card changed as well.
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_VERIFY(list()->isVisible());
    bool dayShowsIt = false;
    // All cards are looked through, since their number and order depend on what the earlier tests
    // left for today.
    for (HighlightCard* dayCard : list()->cards()) {
        dayShowsIt = dayShowsIt ||
                     dayCard->contentText() == QStringLiteral("Rivers carve canyons through persistence");
    }
    QVERIFY(dayShowsIt);
}

QTEST_MAIN(TestLibraryE2e)
#include "tst_library_e2e.moc"
