// The Library tab's day list, its search and the delete flow against the fake services: which day is
// requested after each change, which answer is shown, what the search field's keys do, what a deletion
// sends and says, and how an edit made elsewhere reaches the cards.
#include "fake_backend.h"
#include "screens/highlights/highlight_card.h"
#include "screens/highlights/highlight_deletion.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "screens/library/day_selection.h"
#include "screens/library/empty_highlights_list_container.h"
#include "screens/library/highlights_list.h"
#include "screens/library/library_highlights_screen.h"
#include "screens/library/library_search.h"
#include "screens/library/search_results_view.h"
#include "stdout_capture.h"
#include "ui/alert_dialog.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/date_picker.h"
#include "ui/empty_state.h"
#include "ui/icon_button.h"
#include "ui/message_bar.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <memory>

using State = ui::StateView::State;

namespace {

// The creation time is fixed and has nothing to do with the day a test requests: the fake service
// returns whatever it is given. Passing no id gives a highlight that cannot be opened.
Highlight highlight(std::optional<QString> id, const QString& content = QStringLiteral("Text")) {
    return Highlight(std::move(id), content, DateTime::utc(2026, 12, 15, 9, 0, 0), std::nullopt, std::nullopt,
                     QStringList{QStringLiteral("STRATEGY_PLANNING")}, {}, true, true);
}

// The ids count from zero, so highlights(2) gives h0 and h1. Tests rely on this when they expect
// cards()[1] to be h1.
QList<Highlight> highlights(int count) {
    QList<Highlight> list;
    for (int i = 0; i < count; ++i) {
        list << highlight(QStringLiteral("h%1").arg(i));
    }
    return list;
}

// The local calendar date of `point` moved by whole days, as the request names it.
QString localDay(const DateTime& point, int days = 0) {
    // QDateTime converts to the zone of the process, and addDays counts calendar days. With the
    // clock of init(), 11:30 UTC on 2026-12-15, the date in Auckland (UTC+13 in December) is
    // already 2026-12-16, and days = -1 gives 2026-12-15.
    return QDateTime::fromMSecsSinceEpoch(point.millisecondsSinceEpoch())
        .date()
        .addDays(days)
        .toString(Qt::ISODate);
}

// What a refused request (a status other than the expected one) gives its caller.
RestError serviceError() {
    RestError error;
    error.kind = RestError::Kind::Status;
    error.httpStatus = 500;
    error.text = QStringLiteral("Exception: failed");
    return error;
}

// Gives null when no button has that label. Callers click the result directly, so they have to
// name a button the dialog really has.
ui::Button* dialogButton(QDialog* dialog, const QString& text) {
    for (ui::Button* button : dialog->findChildren<ui::Button*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

// Each test and each data row gets its own fake context and window. A request to the fake stays
// open until the test resolves or rejects it, which is what makes the loading state and late
// answers observable. The fake keeps the requests in order, so highlightLists[0] belongs to the
// load on opening and each later step adds one.
class TestLibraryScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void todaysListThenDaySteps_data();
    void todaysListThenDaySteps();
    void selectingTheTabReturnsToToday();
    void savedHighlightReloadsTheDayShown();
    void onlyTheNewestAnswerIsShown();
    void emptyDayAndFailureLookTheSame_data();
    void emptyDayAndFailureLookTheSame();
    void signedOutSendsNothingAndShowsEmpty();
    void dayStepsFollowTheCalendar_data();
    void dayStepsFollowTheCalendar();
    void pickerStartDay_data();
    void pickerStartDay();
    void pickedDayIsRequested();
    void viewOpensTheDetailOverTheWindow();
    void listWidthIsHeldAndCentred_data();
    void listWidthIsHeldAndCentred();

    void searchKeysResultsAndEscape();
    void searchEmptyAndFailure_data();
    void searchEmptyAndFailure();
    void linksOnCardsSearch_data();
    void linksOnCardsSearch();
    void editChangesCardsInPlace();

    void deleteCancelSendsNothing();
    void deleteOutcome_data();
    void deleteOutcome();

private:
    void openScreen();
    HighlightsList* list() const { return screen_->list(); }
    // The first argument of the call is the date. At least one request has to have been made, as
    // there is no last element in an empty list.
    QString lastRequestDate() const { return ctx_->rest.callsOf("fetchHighlights").last().arguments.first(); }
    int requestCount() const { return int(ctx_->rest.callsOf("fetchHighlights").size()); }
    // Answers only the most recent request; older ones stay open unless a test settles them by
    // index.
    void answerLast(const QList<Highlight>& list) { ctx_->rest.highlightLists.last().resolve(list); }
    ui::AlertDialog* clickDelete(HighlightCard* card);
    int searchCount() const { return int(ctx_->rest.callsOf("searchHighlights").size()); }
    // isVisibleTo asks about visibility within the screen, whatever the state of the window. Both
    // halves are needed: the results have to be shown and the day list has to be hidden.
    bool showsResults() const {
        return screen_->results()->isVisibleTo(screen_) && !screen_->list()->isVisibleTo(screen_);
    }

    // Declared before window_, so it is also destroyed after it; the screen keeps using the
    // context until it is gone.
    std::unique_ptr<FakeScreenContext> ctx_;
    std::unique_ptr<ui::NavigationStack> window_;
    LibraryHighlightsScreen* screen_ = nullptr;
};

void TestLibraryScreen::initTestCase() {
    ui::applyTheme(*qApp);
    ui::Animations::setEnabled(false);
}

void TestLibraryScreen::init() {
    ctx_ = std::make_unique<FakeScreenContext>();
    // An instant whose local date differs from its UTC date in zones far from UTC.
    ctx_->clock.set(DateTime::utc(2026, 12, 15, 11, 30, 0));
}

// The window goes first, because its pages refer to the context. This also ends requests still
// open at the end of a test without anyone left to receive them.
void TestLibraryScreen::cleanup() {
    window_.reset();
    ctx_.reset();
}

// The screen as the first page of a window's top-level stack, as the main window holds it.
void TestLibraryScreen::openScreen() {
    window_ = std::make_unique<ui::NavigationStack>();
    screen_ = new LibraryHighlightsScreen(*ctx_);
    window_->push(screen_, ui::NavigationStack::Transition::None);
    window_->resize(1280, 800);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// Returns null when no dialog opened. deleteOutcome() uses that to show that a disabled button
// leads nowhere.
ui::AlertDialog* TestLibraryScreen::clickDelete(HighlightCard* card) {
    card->deleteButton()->click();
    return window_->findChild<ui::AlertDialog*>();
}

// The offset is the number of n minus the number of p: "ppn" gives 1 - 2 = -1.
void TestLibraryScreen::todaysListThenDaySteps_data() {
    QTest::addColumn<QString>("clicks"); // p: previous day, n: next day
    QTest::addColumn<int>("offset");
    QTest::newRow("one back") << "p" << -1;
    QTest::newRow("three back") << "ppp" << -3;
    QTest::newRow("past today") << "nn" << 2;
    QTest::newRow("back and forth") << "ppn" << -1;
}

// Today's list loads at once; every chevron moves exactly one day and requests that day.
void TestLibraryScreen::todaysListThenDaySteps() {
    QFETCH(QString, clicks);
    QFETCH(int, offset);
    openScreen();
    const DateTime now = ctx_->clock.now();
    QCOMPARE(requestCount(), 1);
    QCOMPARE(lastRequestDate(), localDay(now));
    QCOMPARE(list()->dateButton()->text(), localDay(now));
    QCOMPARE(list()->stateView()->state(), State::Loading);
    // Only today's request is answered. The steps below are left open, so each click can be seen
    // to put the list back into loading.
    answerLast(highlights(2));
    QTRY_COMPARE(list()->stateView()->state(), State::Content);
    QCOMPARE(list()->cards().size(), 2);

    for (int i = 0; i < clicks.size(); ++i) {
        (clicks[i] == 'p' ? list()->previousDayButton() : list()->nextDayButton())->click();
        QCOMPARE(list()->stateView()->state(), State::Loading);
        // One request from opening plus one for each click so far: after the first click, i is 0
        // and the count is 2.
        QCOMPARE(requestCount(), i + 2);
    }
    QCOMPARE(lastRequestDate(), localDay(now, offset));
    QCOMPARE(list()->dateButton()->text(), localDay(now, offset));
    // Stepping from today keeps the time of day, so the distance is a whole number of 24-hour
    // days: for "ppp" it is -3 x 86'400'000'000 = -259'200'000'000 microseconds. No clock change
    // falls near the date set in init().
    QCOMPARE(list()->selection().selected() - now, qint64(offset) * 86'400'000'000);
}

// Three days back, then another tab and the Library tab again: today, taken from the clock at that moment.
void TestLibraryScreen::selectingTheTabReturnsToToday() {
    openScreen();
    for (int i = 0; i < 3; ++i) {
        list()->previousDayButton()->click();
    }
    // Moves the clock on by a day, so that a date remembered from opening the screen would now be
    // wrong.
    ctx_->clock.advanceSeconds(86400);
    ctx_->refreshWidget.add(QStringLiteral("SmartHighlightScreen"));
    QTest::qWait(10);
    // One request from opening and three from the steps. The name of another tab must not add a
    // fifth.
    QCOMPARE(requestCount(), 4);
    ctx_->refreshWidget.add(QStringLiteral("LibraryHighlightsScreen"));
    QTRY_COMPARE(requestCount(), 5);
    QCOMPARE(lastRequestDate(), localDay(ctx_->clock.now()));
    QCOMPARE(list()->dateButton()->text(), localDay(ctx_->clock.now()));
}

void TestLibraryScreen::savedHighlightReloadsTheDayShown() {
    openScreen();
    list()->previousDayButton()->click();
    list()->previousDayButton()->click();
    // This is the third request, for two days back. The two before it stay open and must not
    // matter.
    answerLast(highlights(1));
    QTRY_COMPARE(list()->stateView()->state(), State::Content);
    ctx_->highlightUpdate.add();
    // The fourth request is the reload. It has to name the day shown, two days back, and not
    // today.
    QTRY_COMPARE(requestCount(), 4);
    QCOMPARE(lastRequestDate(), localDay(ctx_->clock.now(), -2));
    QCOMPARE(list()->stateView()->state(), State::Loading);
}

// Quick steps: the answer to an older request never replaces the newest one, whichever comes first.
void TestLibraryScreen::onlyTheNewestAnswerIsShown() {
    openScreen();
    list()->previousDayButton()->click();
    list()->previousDayButton()->click();
    QCOMPARE(requestCount(), 3);
    // Index 1 is the first step, already outdated by the second. The answers differ in size, three
    // cards against one, so the final count tells which of them was used.
    ctx_->rest.highlightLists[1].resolve(highlights(3));
    QTest::qWait(10);
    QCOMPARE(list()->stateView()->state(), State::Loading);
    ctx_->rest.highlightLists[2].resolve(highlights(1));
    QTRY_COMPARE(list()->stateView()->state(), State::Content);
    // The oldest request fails last. If its failure were taken into account, the list would fall
    // from content to the empty state.
    ctx_->rest.highlightLists[0].reject(serviceError());
    QTest::qWait(10);
    QCOMPARE(list()->stateView()->state(), State::Content);
    QCOMPARE(list()->cards().size(), 1);
}

void TestLibraryScreen::emptyDayAndFailureLookTheSame_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("empty day") << false;
    QTest::newRow("failed request") << true;
}

void TestLibraryScreen::emptyDayAndFailureLookTheSame() {
    QFETCH(bool, fails);
    openScreen();
    // The list is filled first, so the last check also shows that the cards of the previous day
    // are gone.
    answerLast(highlights(2));
    QTRY_COMPARE(list()->cards().size(), 2);
    list()->previousDayButton()->click();
    if (fails) {
        ctx_->rest.highlightLists.last().reject(serviceError());
    } else {
        answerLast({});
    }
    QTRY_COMPARE(list()->stateView()->state(), State::Empty);
    // Looked for inside the state view, since both outcomes have to show the same empty page with
    // the same words, and no error of their own.
    auto* empty = list()->stateView()->findChild<EmptyHighlightsListContainer*>();
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->heading()->text(), QStringLiteral("No Highlights Found"));
    QCOMPARE(empty->text()->text(), QStringLiteral("You don't have any highlights for this date."));
    QVERIFY(empty->text()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(list()->cards().isEmpty());
}

void TestLibraryScreen::signedOutSendsNothingAndShowsEmpty() {
    // The token has to be gone before the screen opens, because the first load starts then.
    ctx_->token = std::nullopt;
    // Started before the screen opens, so that the line printed by the first load is caught too.
    StdoutCapture out;
    openScreen();
    QCOMPARE(list()->stateView()->state(), State::Loading);
    // The empty state comes with a delay: after 100 ms the list still has to be loading. The wait
    // after this one lets it arrive.
    QTest::qWait(100);
    QCOMPARE(list()->stateView()->state(), State::Loading);
    QTRY_COMPARE(list()->stateView()->state(), State::Empty);
    list()->previousDayButton()->click();
    QCOMPARE(list()->stateView()->state(), State::Loading);
    QTRY_COMPARE(list()->stateView()->state(), State::Empty);
    QCOMPARE(requestCount(), 0);
    QCOMPARE(ctx_->rest.calls.size(), 0);
    // One line for each attempt to load, the one on opening and the one after the step back.
    QCOMPARE(out.text(), QByteArray("❌ User not logged in!\n❌ User not logged in!\n"));
}

void TestLibraryScreen::dayStepsFollowTheCalendar_data() {
    QTest::addColumn<QDate>("picked");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QDate>("shown");
    // Changes of summer time in Auckland and Los Angeles (ctest runs this in Auckland).
    QTest::newRow("25-hour day, next") << QDate(2026, 4, 5) << 1 << QDate(2026, 4, 6);
    // The expected dates follow the plain calendar, so the rows hold in either zone. Where the
    // process runs in the other zone, a row simply tests an ordinary day.
    QTest::newRow("25-hour day, back onto it") << QDate(2026, 4, 6) << -1 << QDate(2026, 4, 5);
    QTest::newRow("23-hour day, next") << QDate(2026, 9, 27) << 1 << QDate(2026, 9, 28);
    QTest::newRow("after a 23-hour day, back") << QDate(2026, 9, 28) << -1 << QDate(2026, 9, 27);
    QTest::newRow("LA 23-hour day, back") << QDate(2026, 3, 9) << -1 << QDate(2026, 3, 8);
    QTest::newRow("LA 25-hour day, next") << QDate(2026, 11, 1) << 1 << QDate(2026, 11, 2);
    QTest::newRow("new year") << QDate(2026, 12, 31) << 1 << QDate(2027, 1, 1);
    QTest::newRow("leap day") << QDate(2024, 3, 1) << -1 << QDate(2024, 2, 29);
    QTest::newRow("a week back") << QDate(2026, 4, 10) << -7 << QDate(2026, 4, 3);
}

// Each step moves the shown day by one calendar day, also where a day is not 24 hours long.
void TestLibraryScreen::dayStepsFollowTheCalendar() {
    QFETCH(QDate, picked);
    QFETCH(int, steps);
    QFETCH(QDate, shown);
    // Works on the selection alone, without a screen; the clock only provides a starting point
    // that selectDay() replaces.
    DaySelection selection(ctx_->clock.now());
    selection.selectDay(picked);
    QCOMPARE(selection.dateText(), picked.toString(Qt::ISODate));
    // A picked day is held as its local midnight.
    QCOMPARE(selection.selected().hour(), 0);
    // The sign gives the direction and the size gives the number of single steps: -7 means seven
    // steps of one day back.
    for (int i = 0; i < qAbs(steps); ++i) {
        selection.stepDays(steps > 0 ? 1 : -1);
    }
    QCOMPARE(selection.day(), shown);
    QCOMPARE(selection.dateText(), shown.toString(Qt::ISODate));
    // Midnight has to stay midnight. Adding a fixed 24 hours to 2026-04-05 00:00 in Auckland, a
    // day of 25 hours, would end at 23:00 on the same date, and both the day and the hour would be
    // wrong.
    QCOMPARE(selection.selected().hour(), 0);
}

// The start day is the selection held between the first pickable day and today: 2026-12-16 becomes
// 2026-12-15, 1999-12-31 becomes 2000-01-01, and a day in between stays as it is.
void TestLibraryScreen::pickerStartDay_data() {
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<QDate>("start");
    const QDate today(2026, 12, 15);
    QTest::newRow("today") << today << today;
    QTest::newRow("earlier day") << QDate(2024, 2, 29) << QDate(2024, 2, 29);
    QTest::newRow("first day") << QDate(2000, 1, 1) << QDate(2000, 1, 1);
    QTest::newRow("tomorrow") << today.addDays(1) << today;
    QTest::newRow("next year") << QDate(2027, 6, 1) << today;
    QTest::newRow("before 2000") << QDate(1999, 12, 31) << QDate(2000, 1, 1);
}

void TestLibraryScreen::pickerStartDay() {
    QFETCH(QDate, selected);
    QFETCH(QDate, start);
    // Today is passed in as a fixed date, so the result does not depend on the clock or the zone.
    QCOMPARE(DaySelection::pickerStartDay(selected, DaySelection::firstPickableDay(), QDate(2026, 12, 15)),
             start);
}

// The picker offers 2000-01-01 to today, opens on today when the selection lies ahead, and a picked day
// is requested and shown exactly; cancelling changes nothing.
void TestLibraryScreen::pickedDayIsRequested() {
    openScreen();
    // The local date, which in zones far east of UTC is one day later than the UTC date of the
    // clock.
    const QDate today = QDate::fromString(localDay(ctx_->clock.now()), Qt::ISODate);
    // Two days ahead puts the selection beyond the last date the picker offers, so it has to open
    // on today instead.
    list()->nextDayButton()->click();
    list()->nextDayButton()->click();
    list()->dateButton()->click();
    QPointer<ui::DatePickerDialog> picker = list()->datePicker();
    QVERIFY(picker && picker->isVisible());
    QCOMPARE(picker->firstDate(), QDate(2000, 1, 1));
    QCOMPARE(picker->lastDate(), today);
    QCOMPARE(picker->selectedDate(), today);
    dialogButton(picker, QStringLiteral("Cancel"))->click();
    QTRY_VERIFY(picker.isNull());
    // Opening the screen and the two steps make three; cancelling adds none.
    QCOMPARE(requestCount(), 3);

    list()->dateButton()->click();
    // The first dialog is deleted by now, so the new one has to be fetched from the list again.
    picker = list()->datePicker();
    const QDate picked(2026, 3, 29); // the first day of summer time in Europe, an ordinary day elsewhere
    QVERIFY(picker->selectDate(picked));
    picker->okButton()->click();
    QCOMPARE(requestCount(), 4);
    QCOMPARE(lastRequestDate(), QStringLiteral("2026-03-29"));
    QCOMPARE(list()->dateButton()->text(), QStringLiteral("2026-03-29"));
    // Shows that the steps continue from the picked day and not from the day shown before.
    list()->nextDayButton()->click();
    QCOMPARE(lastRequestDate(), QStringLiteral("2026-03-30"));
}

void TestLibraryScreen::viewOpensTheDetailOverTheWindow() {
    openScreen();
    // The second highlight has no id. Its View button comes first below and must open nothing, so
    // the stack still holds one page; only the card with the id adds a second.
    answerLast({highlight(QStringLiteral("abc")), highlight(std::nullopt)});
    QTRY_COMPARE(list()->cards().size(), 2);
    list()->cards()[1]->viewButton()->click();
    QCOMPARE(window_->count(), 1);
    list()->cards()[0]->viewButton()->click();
    QCOMPARE(window_->count(), 2);
    auto* detail = qobject_cast<HighlightDetailScreen*>(window_->currentPage());
    QVERIFY(detail);
    QCOMPARE(detail->highlightId(), QStringLiteral("abc"));
}

// The list follows the window between 316 and 1420 pixels. In a window of 200 it stays at 316 and
// is wider than the window, at 900 it fills it, and at 2000 it stops at 1420.
void TestLibraryScreen::listWidthIsHeldAndCentred_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("listWidth");
    QTest::newRow("narrow") << 200 << 316;
    QTest::newRow("medium") << 900 << 900;
    QTest::newRow("wide") << 2000 << 1420;
}

void TestLibraryScreen::listWidthIsHeldAndCentred() {
    QFETCH(int, windowWidth);
    QFETCH(int, listWidth);
    openScreen();
    window_->resize(windowWidth, 800);
    QTRY_COMPARE(list()->width(), listWidth);
    // Only a window wider than the list leaves room on both sides. The centres are compared in the
    // coordinates of the screen's body.
    if (windowWidth > listWidth) {
        QCOMPARE(list()->mapTo(screen_->body(), list()->rect().center()).x(),
                 screen_->body()->rect().center().x());
    }
}

// Ctrl+F and "/" reach the field from anywhere on the screen; what is typed is searched after the pause
// and its hits replace the day, the matched words marked; Esc clears the field and shows the day again.
void TestLibraryScreen::searchKeysResultsAndEscape() {
    openScreen();
    answerLast(highlights(1));
    QTRY_COMPARE(list()->cards().size(), 1);
    QLineEdit* field = screen_->searchField()->lineEdit();
    QCOMPARE(field->accessibleName(), QStringLiteral("Search highlights"));

    // The focus is put on a card before each key, so the checks show that the key moved it and
    // that it was not in the field already.
    list()->cards()[0]->setFocus();
    QTest::keyClick(list()->cards()[0], Qt::Key_F, Qt::ControlModifier);
    QVERIFY(field->hasFocus());
    list()->cards()[0]->setFocus();
    QTest::keyClick(list()->cards()[0], Qt::Key_Slash);
    QVERIFY(field->hasFocus());
    QCOMPARE(field->text(), QString()); // the key only moved the focus

    QTest::keyClicks(field, QStringLiteral("quick/fox"));
    QCOMPARE(field->text(), QStringLiteral("quick/fox")); // "/" in the field is typed
    QTRY_COMPARE(searchCount(), 1);
    QCOMPARE(ctx_->rest.callsOf("searchHighlights").last().arguments.first(), QStringLiteral("quick/fox"));
    // The results take the place of the day as soon as the search is sent, before there is an
    // answer.
    QVERIFY(showsResults());
    QCOMPARE(screen_->results()->stateView()->state(), State::Loading);
    // The hit carries the full text and a shortened one with its marks, each a start and a length.
    // In "...quick fox" the dots take 0 to 2, so {3, 5} is "quick" and {9, 3} is "fox". The card
    // has to show the shortened text, since the marks count from its beginning.
    HighlightSearchPage page;
    page.hits << HighlightSearchHit{highlight(QStringLiteral("h7"), QStringLiteral("The quick fox")),
                                    {QStringLiteral("...quick fox"), {{3, 5}, {9, 3}}}};
    ctx_->rest.searchPages.last().resolve(page);
    QTRY_COMPARE(screen_->results()->cards().size(), 1);
    HighlightCard* card = screen_->results()->cards()[0];
    QCOMPARE(card->contentText(), QStringLiteral("...quick fox"));
    QCOMPARE(int(card->marks(card->contentIndex()).size()), 2);
    QCOMPARE(card->marks(card->contentIndex())[1].start, 9);

    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->text(), QString());
    QVERIFY(!showsResults());
    QCOMPARE(screen_->search().state(), LibrarySearch::State::Inactive);
    // Twice the pause, so that a search still scheduled from the typing would have been sent by
    // now.
    QTest::qWait(LibrarySearch::DebounceMs * 2);
    QCOMPARE(searchCount(), 1); // clearing the field asked nothing

    QTest::keyClicks(field, QStringLiteral("dog"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(searchCount(), 2); // Enter does not wait for the pause
    QCOMPARE(ctx_->rest.callsOf("searchHighlights").last().arguments.first(), QStringLiteral("dog"));
    // Enter has to cancel the pending pause as well; otherwise the same text would be searched a
    // second time.
    QTest::qWait(LibrarySearch::DebounceMs * 2);
    QCOMPARE(searchCount(), 2);
}

void TestLibraryScreen::searchEmptyAndFailure_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("no result") << false;
    QTest::newRow("failure") << true;
}

// Nothing found says so over the query; a failure says what went wrong on the message bar and offers
// Retry, which asks again.
void TestLibraryScreen::searchEmptyAndFailure() {
    QFETCH(bool, fails);
    openScreen();
    answerLast(highlights(1));
    screen_->searchFor(QStringLiteral("zebra"));
    // searchFor() sends at once, so the count is checked without a wait.
    QCOMPARE(searchCount(), 1);
    SearchResultsView* results = screen_->results();
    if (!fails) {
        // An answer without any hits.
        ctx_->rest.searchPages.last().resolve({});
        QTRY_COMPARE(results->stateView()->state(), State::Empty);
        QCOMPARE(results->emptyView()->heading()->text(), QStringLiteral("No highlights match"));
        QCOMPARE(results->emptyView()->text()->text(), QStringLiteral("zebra"));
        return;
    }
    ctx_->rest.searchPages.last().reject(serviceError());
    QTRY_COMPARE(results->stateView()->state(), State::Error);
    auto* bar = ui::MessageBarManager::find(window_.get());
    QTRY_VERIFY(bar && bar->isShowing());
    QCOMPARE(bar->text(), QStringLiteral("Something went wrong. Please try again."));
    QCOMPARE(bar->kind(), ui::MessageKind::Error);
    // Retry has to repeat the same query without it being typed again.
    results->stateView()->retryButton()->click();
    QCOMPARE(searchCount(), 2);
    QCOMPARE(ctx_->rest.callsOf("searchHighlights").last().arguments.first(), QStringLiteral("zebra"));
}

// A value with a space is put in quotes, so that "to read" stays one value after the prefix. The
// quotes are part of the text expected in the field and in the request.
void TestLibraryScreen::linksOnCardsSearch_data() {
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<bool>("tag");
    QTest::addColumn<QString>("query");
    QTest::newRow("tag clicked") << false << true << "tag:\"to read\"";
    QTest::newRow("source with Enter") << true << false << "source:\"Deep Work\"";
}

// A tag or source on a day's card, clicked or reached with the arrows and Enter, is searched for at once;
// assistive technology sees it as a link.
void TestLibraryScreen::linksOnCardsSearch() {
    QFETCH(bool, keyboard);
    QFETCH(bool, tag);
    QFETCH(QString, query);
    openScreen();
    Highlight h = highlight(QStringLiteral("h1"));
    h.tags = {QStringLiteral("to read")};
    h.source = QStringLiteral("Deep Work");
    answerLast({h});
    QTRY_COMPARE(list()->cards().size(), 1);
    HighlightCard* card = list()->cards()[0];
    // The card numbers its pieces of text. The same number is used below to ask whether the piece
    // is a link, to find its accessible child, to place the selection and to get its rectangle.
    const int link = tag ? card->tagIndex(0) : card->sourceIndex();
    QVERIFY(card->isLink(link));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(card)->child(link);
    QCOMPARE(a11y->role(), QAccessible::Link);
    if (keyboard) {
        card->setFocus();
        // An empty selection at the start of the link makes it the current piece of text, so Enter
        // then applies to it.
        card->setSelection(link, 0, 0);
        QTest::keyClick(card, Qt::Key_Return);
    } else {
        // The link is painted by the card and is no widget of its own, so the click goes to the
        // card at the middle of the painted text.
        QTest::mouseClick(card, Qt::LeftButton, {}, card->paintedTextRect(link).center());
    }
    QCOMPARE(screen_->searchField()->text(), query);
    QCOMPARE(searchCount(), 1); // at once, without the pause
    QCOMPARE(ctx_->rest.callsOf("searchHighlights").last().arguments.first(), query);
    QVERIFY(showsResults());
}

// An edit published elsewhere changes the card of the day and of the results in place: no list loads
// again and the other cards stay the very same widgets.
void TestLibraryScreen::editChangesCardsInPlace() {
    openScreen();
    answerLast(highlights(2));
    QTRY_COMPARE(list()->cards().size(), 2);
    // Remembers the widget of h0. Had the list been rebuilt, the pointer would be null or differ
    // from the card now in that place.
    QPointer<HighlightCard> untouched = list()->cards()[0];
    // Opens the results while the day's list is kept behind them, so that h1 has a card in both
    // and both have to follow the edit.
    screen_->searchFor(QStringLiteral("Text"));
    HighlightSearchPage page;
    page.hits << HighlightSearchHit{highlight(QStringLiteral("h1")), {QStringLiteral("Text"), {{0, 4}}}};
    ctx_->rest.searchPages.last().resolve(page);
    QTRY_COMPARE(screen_->results()->cards().size(), 1);

    Highlight changed = highlight(QStringLiteral("h1"), QStringLiteral("Edited text"));
    changed.tags = {QStringLiteral("new")};
    // Published on the context, as another screen would do it. The id h1 is what links the new
    // version to the cards.
    ctx_->highlightChanged.add(changed);
    QTRY_COMPARE(list()->cards()[1]->contentText(), QStringLiteral("Edited text"));
    QCOMPARE(list()->cards()[1]->tagTexts(), QStringList{"new"});
    QTRY_COMPARE(screen_->results()->cards()[0]->contentText(), QStringLiteral("Edited text"));
    QCOMPARE(list()->cards()[0], untouched.data());
    // Still the one load and the one search from the beginning: the new text came from the event
    // alone.
    QCOMPARE(requestCount(), 1);
    QCOMPARE(searchCount(), 1);
}

void TestLibraryScreen::deleteCancelSendsNothing() {
    openScreen();
    answerLast(highlights(2));
    QTRY_COMPARE(list()->cards().size(), 2);
    QPointer<ui::AlertDialog> dialog = clickDelete(list()->cards()[0]);
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->title(), QStringLiteral("Delete Highlight?"));
    QCOMPARE(dialog->content(), QStringLiteral("Are you sure you want to delete this highlight?"));
    QCOMPARE(dialog->actions().size(), 2);
    QCOMPARE(dialog->actions()[0]->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog->actions()[1]->text(), QStringLiteral("Delete"));
    // The colour sets the action that cannot be undone apart from "Cancel".
    QCOMPARE(dialog->actions()[1]->buttonStyle().text, ui::DialogStyle::defaults().destructive);
    QCOMPARE(ui::DialogStyle::defaults().destructive, ui::color(ui::tokens::Error));
    dialog->actions()[0]->click();
    QTRY_VERIFY(dialog.isNull());
    QTest::qWait(10);
    QCOMPARE(ctx_->rest.calls.size(), 1); // the first load only
    QCOMPARE(list()->cards().size(), 2);
    QVERIFY(list()->cards()[0]->deleteButton()->isEnabled());
}

void TestLibraryScreen::deleteOutcome_data() {
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("deleted") << true;
    QTest::newRow("refused") << false;
}

// "Delete" sends the id once (the card cannot be deleted again meanwhile); success announces the change,
// which reloads the day, and says so in green; a failure says so in red and leaves the list as it was.
void TestLibraryScreen::deleteOutcome() {
    QFETCH(bool, succeeds);
    openScreen();
    answerLast(highlights(2));
    QTRY_COMPARE(list()->cards().size(), 2);
    int announced = 0;
    // Counts the announcements. The subscription lasts as long as this object does; it is declared
    // after the counter it refers to, so it ends first.
    Subscription watch = ctx_->highlightUpdate.subscribe([&announced] { ++announced; });
    // A QPointer, because a reload may delete the card while the test still holds it.
    QPointer<HighlightCard> card = list()->cards()[1];

    QPointer<ui::AlertDialog> dialog = clickDelete(card);
    QVERIFY(dialog);
    dialogButton(dialog, QStringLiteral("Delete"))->click();
    QTRY_VERIFY(dialog.isNull());
    // The request has been sent but not answered, so the checks up to the answer describe the time
    // in between.
    QCOMPARE(ctx_->rest.callsOf("deleteHighlight").size(), 1);
    QCOMPARE(ctx_->rest.callsOf("deleteHighlight")[0].arguments, QStringList{QStringLiteral("h1")});
    QCOMPARE(ctx_->rest.callsOf("deleteHighlight")[0].token, QStringLiteral("test-token"));
    QVERIFY(!card->deleteButton()->isEnabled());
    QVERIFY(!clickDelete(card));
    // Goes round the button and asks for the deletion directly. This has to be turned down too, so
    // the guard belongs to the deletion itself and not just to the disabled button.
    QVERIFY(!highlight_deletion::confirm(*ctx_, card, QStringLiteral("h1")));
    QCOMPARE(ctx_->rest.callsOf("deleteHighlight").size(), 1);

    if (succeeds) {
        ctx_->rest.writes.last().resolve({});
    } else {
        ctx_->rest.writes.last().reject(serviceError());
    }
    auto* bar = ui::MessageBarManager::find(window_.get());
    QTRY_VERIFY(bar && bar->isShowing());
    if (succeeds) {
        QCOMPARE(bar->text(), QStringLiteral("Highlight deleted."));
        QCOMPARE(bar->kind(), ui::MessageKind::Success);
        QTRY_COMPARE(announced, 1);
        // The announcement is what causes this second request; the deletion does not remove the
        // card from the list by itself.
        QCOMPARE(requestCount(), 2); // the day shown reloads
        QCOMPARE(lastRequestDate(), localDay(ctx_->clock.now()));
    } else {
        QCOMPARE(bar->text(), QStringLiteral("Failed to delete highlight. Please try again."));
        QCOMPARE(bar->kind(), ui::MessageKind::Error);
        // Gives a wrong announcement or reload time to arrive before the checks that there was
        // none.
        QTest::qWait(10);
        QCOMPARE(announced, 0);
        QCOMPARE(requestCount(), 1);
        QCOMPARE(list()->cards().size(), 2);
        // The same widget as before, not a new card with the same content, and its button works
        // again so that the user can retry.
        QCOMPARE(list()->cards()[1], card.data());
        QVERIFY(card->deleteButton()->isEnabled());
    }
}

QTEST_MAIN(TestLibraryScreen)
#include "tst_library_screen.moc"
