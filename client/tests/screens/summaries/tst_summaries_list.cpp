// The Summaries tab against the fake services: which period, range and search each change requests,
// which answer is shown when loads overlap, the error state and "Retry", summaries still being written
// (the card says so and the list polls quietly until they are done), the search pause, and the cards.
#include "fake_backend.h"
#include "pointer_drag.h"
#include "screens/summaries/empty_summaries_list_container.h"
#include "screens/summaries/processing_poll.h"
#include "screens/summaries/summarization_form_screen.h"
#include "screens/summaries/summarization_page.h"
#include "screens/summaries/summarization_screen.h"
#include "screens/summaries/summary_card.h"
#include "screens/summaries/summary_detail_screen.h"
#include "stdout_capture.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/date_picker.h"
#include "ui/icon_button.h"
#include "ui/lazy_column.h"
#include "ui/navigation_stack.h"
#include "ui/spinner.h"
#include "ui/state_view.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <memory>

using State = ui::StateView::State;
using namespace std::chrono_literals;

// QTest stores table columns by meta type, so a type that is not Qt's own has to be declared
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(SummaryPeriod)
Q_DECLARE_METATYPE(DateTime)

namespace {

// An unprocessed summary gets an empty title and text, whatever text is passed. The default day is
// the one the fake clock shows in the test's zone. The title is "Title " plus the id, and the test
// that double-clicks a word relies on that first word.
Summary summary(const QString& id, bool processed = true, const QString& text = QStringLiteral("Text"),
                const DateTime& start = DateTime::local(2026, 12, 16),
                const DateTime& end = DateTime::local(2026, 12, 16)) {
    return Summary(id, QStringLiteral("TASKS"), {}, processed ? QStringLiteral("Title ") + id : QString(),
                   processed ? text : QString(), start, end, {}, processed, QStringLiteral("u1"),
                   QStringLiteral("MANUAL"));
}

// The text differs from the message the page is expected to show, so a page that printed the
// service's text unchanged would fail the test.
RestError serviceError(int status = 500) {
    RestError error;
    error.kind = RestError::Kind::Status;
    error.httpStatus = status;
    error.text = QStringLiteral("Exception: Failed to load summaries");
    return error;
}

} // namespace

// No request is answered by itself: each one waits in the fake's summaryLists, in the order made,
// until a test resolves or rejects it. That is how the tests control overlapping loads and polls.
class TestSummariesList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void periodsAndRangeRequestTheirDays_data();
    void periodsAndRangeRequestTheirDays();
    void rangePickerConfirmAndCancel();
    void tabSelectionResetsPeriodAndSearchOnly();
    void newestLoadWins();
    void failedLoadShowsRetryAndKeepsTheList();
    void emptyAnswerShowsTheEmptyState();
    void signedOutRequestsNothing();
    void summaryUpdateReloadsQuietlyOnce();
    void unprocessedSummaryPollsUntilDone();
    void pollingStopsAtTheLimitAndWaitsWhileHidden();
    void searchWaitsForAPauseInTyping();
    void cardTexts_data();
    void cardTexts();
    void cardTextsSelectAndCopy();
    void cardButtonsOpenScreens();

private:
    void openScreen();
    SummarizationPage* page() const { return screen_->page(); }
    // Counts the requests made, answered or not, so a size check tells how many loads the page has
    // started.
    QList<FakeCall> requests() const { return ctx_->rest.callsOf(QStringLiteral("fetchSummaries")); }
    // Reaches only the latest request; a test with several open ones picks them by index.
    void answerLast(const QList<Summary>& list) { ctx_->rest.summaryLists.last().resolve(list); }
    // fromDate, searchTerm, toDate of the latest request.
    QStringList lastArguments() const { return requests().last().arguments; }

    std::unique_ptr<FakeScreenContext> ctx_;
    std::unique_ptr<ui::NavigationStack> window_;
    SummarizationScreen* screen_ = nullptr;
};

void TestSummariesList::initTestCase() {
    ui::applyTheme(*qApp);
    ui::Animations::setEnabled(false);
}

void TestSummariesList::init() {
    // init() runs before each test function and each row of a data table, so every one starts with
    // no recorded requests and the same time.
    ctx_ = std::make_unique<FakeScreenContext>();
    // 12:00 UTC on 15 December is already 16 December in Auckland (this test's zone).
    ctx_->clock.set(DateTime::utc(2026, 12, 15, 12, 0, 0));
}

// The screen was built on the context, so the window that shows it has to go first.
void TestSummariesList::cleanup() {
    window_.reset();
    ctx_.reset();
}

// Called by the tests and not by init(), so that a test can change the context first, as the
// signed-out test does, and the tests of a single card can do without a window. Opening the screen
// already makes the first request, which the counts in the tests include.
void TestSummariesList::openScreen() {
    window_ = std::make_unique<ui::NavigationStack>();
    screen_ = new SummarizationScreen(*ctx_);
    window_->push(screen_, ui::NavigationStack::Transition::None);
    window_->resize(1280, 800);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// Counted back from 16 December 2026: seven days give the 9th, and one month gives 16 November.
// The empty end date means that the period is left open.
void TestSummariesList::periodsAndRangeRequestTheirDays_data() {
    QTest::addColumn<SummaryPeriod>("period");
    QTest::addColumn<QString>("fromDate");
    QTest::addColumn<QString>("toDate");
    QTest::newRow("today") << SummaryPeriod::Today << "2026-12-16"
                           << "";
    QTest::newRow("last 7 days") << SummaryPeriod::LastSevenDays << "2026-12-09"
                                 << "";
    QTest::newRow("monthly") << SummaryPeriod::MonthlyInsights << "2026-11-16"
                             << "";
}

// The first load asks for today (the user's day, not UTC's); each period button for its own days, with
// that button alone highlighted.
void TestSummariesList::periodsAndRangeRequestTheirDays() {
    QFETCH(SummaryPeriod, period);
    QFETCH(QString, fromDate);
    QFETCH(QString, toDate);
    openScreen();
    QCOMPARE(requests().size(), 1);
    // The extra parentheses keep the commas inside the braces from being read as separate
    // arguments of the macro.
    QCOMPARE(lastArguments(), (QStringList{"2026-12-16", "", ""}));
    QCOMPARE(page()->stateView()->state(), State::Loading);

    page()->periodButton(SummaryPeriod::MonthlyInsights)->click(); // away from the start first
    page()->periodButton(period)->click();
    // One request from opening, one from the step away and one from the row's own button. In the
    // monthly row both clicks hit the same button, so choosing the current period again must also
    // ask again.
    QCOMPARE(requests().size(), 3);
    QCOMPARE(lastArguments(), (QStringList{fromDate, "", toDate}));
    // The custom range is in the list because its button has to lose the highlight like the other
    // three.
    for (SummaryPeriod other : {SummaryPeriod::Today, SummaryPeriod::LastSevenDays,
                                SummaryPeriod::MonthlyInsights, SummaryPeriod::CustomRange})
        QCOMPARE(page()->periodButton(other)->kind(),
                 other == period ? ui::ButtonKind::FilledPill : ui::ButtonKind::OutlinedPill);
    QCOMPARE(page()->periodButton(period)->text(), periodLabel(period));
}

// A confirmed range is requested and named on its button; a period button drops it again; a cancelled
// picker changes nothing.
void TestSummariesList::rangePickerConfirmAndCancel() {
    openScreen();
    QCOMPARE(page()->rangeButton()->text(), QStringLiteral("Custom Range"));
    ui::DateRangePickerDialog* picker = page()->openRangePicker();
    QCOMPARE(picker->firstDate(), QDate(2000, 1, 1));
    // The last day on offer is the fake clock's day in Auckland, the 16th, not the 15th it still
    // is in UTC. The 17th is refused, and the refused try must not count as the start of the
    // range.
    QCOMPARE(picker->lastDate(), QDate(2026, 12, 16));
    QVERIFY(!picker->chooseDate(QDate(2026, 12, 17)));
    QVERIFY(picker->chooseDate(QDate(2024, 5, 1)));
    QVERIFY(picker->chooseDate(QDate(2024, 5, 7)));
    picker->accept();
    // Choosing the two days asks for nothing; only confirming the picker adds a request to the one
    // from opening.
    QCOMPARE(requests().size(), 2);
    // A range sends both of its days, while the fixed periods leave the end empty.
    QCOMPARE(lastArguments(), (QStringList{"2024-05-01", "", "2024-05-07"}));
    QCOMPARE(page()->rangeButton()->text(), QStringLiteral("2024-05-01 - 2024-05-07"));
    QCOMPARE(page()->rangeButton()->kind(), ui::ButtonKind::FilledPill);
    QCOMPARE(page()->periodButton(SummaryPeriod::Today)->kind(), ui::ButtonKind::OutlinedPill);

    // Reopened, the picker marks the range; cancelled, nothing changes.
    picker = page()->openRangePicker();
    QCOMPARE(picker->selectedRange(), (std::optional(ui::DateRange{QDate(2024, 5, 1), QDate(2024, 5, 7)})));
    picker->reject();
    // Lets queued events run first, so that a request started late by the cancelled picker would
    // still be counted.
    QTest::qWait(10);
    QCOMPARE(requests().size(), 2);
    QCOMPARE(page()->filter().period(), SummaryPeriod::CustomRange);

    page()->periodButton(SummaryPeriod::LastSevenDays)->click();
    // Here the button loses the range's dates, unlike after selecting the tab again, where they
    // stay.
    QCOMPARE(page()->rangeButton()->text(), QStringLiteral("Custom Range"));
    QCOMPARE(page()->rangeButton()->kind(), ui::ButtonKind::OutlinedPill);
    QCOMPARE(page()->periodButton(SummaryPeriod::LastSevenDays)->kind(), ui::ButtonKind::FilledPill);
    QCOMPARE(lastArguments(), (QStringList{"2026-12-09", "", ""}));
}

// Selecting the tab again: today without a search term; the range keeps its label, the field its text.
void TestSummariesList::tabSelectionResetsPeriodAndSearchOnly() {
    openScreen();
    page()->openRangePicker();
    page()->rangePicker()->chooseDate(QDate(2026, 12, 1));
    page()->rangePicker()->chooseDate(QDate(2026, 12, 3));
    page()->rangePicker()->accept();
    page()->searchField()->lineEdit()->setText(QStringLiteral("habits"));
    // Opening, the confirmed range and the search term make three. The last one comes only after
    // the search pause, so it has to be awaited.
    QTRY_COMPARE(requests().size(), 3);
    QCOMPARE(lastArguments(), (QStringList{"2026-12-01", "habits", "2026-12-03"}));

    // The event carries a screen's name. One meant for another screen must leave this page alone,
    // so the count stays at three.
    ctx_->refreshWidget.add(QStringLiteral("LibraryHighlightsScreen"));
    QTest::qWait(10);
    QCOMPARE(requests().size(), 3);
    ctx_->refreshWidget.add(QStringLiteral("SummarizationScreen"));
    QTRY_COMPARE(requests().size(), 4);
    QCOMPARE(lastArguments(), (QStringList{"2026-12-16", "", ""}));
    // From here on the field and the range button show values that the current request does not
    // use: the term sent was empty and the period is today.
    QCOMPARE(page()->searchField()->text(), QStringLiteral("habits"));
    QCOMPARE(page()->periodButton(SummaryPeriod::Today)->kind(), ui::ButtonKind::FilledPill);
    QCOMPARE(page()->rangeButton()->kind(), ui::ButtonKind::OutlinedPill);
    QCOMPARE(page()->rangeButton()->text(), QStringLiteral("2026-12-01 - 2026-12-03"));
}

// Three loads overlap; the answers come back oldest last: only the newest request's answer is shown.
void TestSummariesList::newestLoadWins() {
    openScreen();
    page()->periodButton(SummaryPeriod::LastSevenDays)->click();
    ctx_->summaryUpdate.add(); // a quiet reload, newest of all
    QTRY_COMPARE(requests().size(), 3);
    // The lists stand in the order requested: 0 is today from opening, 1 the last seven days, 2
    // the quiet reload. They are answered from 2 down to 0.
    ctx_->rest.summaryLists[2].resolve({summary("newest")});
    QTRY_COMPARE(page()->stateView()->state(), State::Content);
    ctx_->rest.summaryLists[1].resolve({summary("week"), summary("week2")});
    // The oldest load ends in an error, since a late failure must not cover the newest answer any
    // more than a late list may.
    ctx_->rest.summaryLists[0].reject(serviceError());
    // Gives both late answers time to arrive; without the wait, the checks below could pass before
    // the page had seen them.
    QTest::qWait(20);
    QCOMPARE(page()->stateView()->state(), State::Content);
    // The late answer for the week holds two summaries, so a size of one shows that it was
    // dropped.
    QCOMPARE(page()->summaries().size(), 1);
    QCOMPARE(page()->cards().size(), 1);
    QCOMPARE(page()->cards()[0]->summary().id, QStringLiteral("newest"));
}

void TestSummariesList::failedLoadShowsRetryAndKeepsTheList() {
    openScreen();
    ctx_->rest.summaryLists.last().reject(serviceError());
    QTRY_COMPARE(page()->stateView()->state(), State::Error);
    QCOMPARE(page()->stateView()->errorText(), QStringLiteral("Failed to load summaries."));

    page()->stateView()->retryButton()->click();
    // Checked without waiting: the retry makes its request and shows the spinner within the click.
    QCOMPARE(requests().size(), 2);
    QCOMPARE(page()->stateView()->state(), State::Loading);
    answerLast({summary("a"), summary("b")});
    QTRY_COMPARE(page()->cards().size(), 2);

    // A later failure (a sending error too) shows the error; the list stays for the next answer.
    page()->periodButton(SummaryPeriod::LastSevenDays)->click();
    // This error comes from a connection that was refused, not from a status, and gets its own
    // message about not reaching the server.
    ctx_->rest.summaryLists.last().reject(
        RestError::sending(QNetworkReply::ConnectionRefusedError, "refused"));
    QTRY_COMPARE(page()->stateView()->state(), State::Error);
    QVERIFY(page()->stateView()->errorText().contains(QStringLiteral("Cannot reach")));
    // The error only covers the list: both the data and the rows of the column are still there.
    QCOMPARE(page()->summaries().size(), 2);
    QCOMPARE(page()->column()->count(), 2);
    page()->stateView()->retryButton()->click();
    // The retry repeats the period chosen last, seven days back from the 16th, and not the one the
    // screen opened with.
    QCOMPARE(lastArguments(), (QStringList{"2026-12-09", "", ""}));
}

void TestSummariesList::emptyAnswerShowsTheEmptyState() {
    openScreen();
    // A filled list comes first, so that the empty answer also has to remove a card that was
    // there.
    answerLast({summary("a")});
    QTRY_COMPARE(page()->stateView()->state(), State::Content);
    page()->periodButton(SummaryPeriod::MonthlyInsights)->click();
    answerLast({});
    QTRY_COMPARE(page()->stateView()->state(), State::Empty);
    auto* empty = page()->stateView()->findChild<EmptySummariesListContainer*>();
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->heading()->text(), QStringLiteral("No Summaries Found"));
    QCOMPARE(empty->text()->text(), QStringLiteral("You don't have any highlights for this search."));
    QCOMPARE(page()->column()->count(), 0);
    // The search field and the range button must stay within reach, or the user could not change
    // the filter that found nothing.
    QVERIFY(page()->searchField()->isVisible());
    QVERIFY(page()->rangeButton()->isVisible());
}

void TestSummariesList::signedOutRequestsNothing() {
    // The token has to go before the screen opens, because opening starts the first load. The
    // capture starts before it too, to catch the message that load prints.
    ctx_->token.reset();
    StdoutCapture out;
    openScreen();
    // The spinner is still up right after opening; the empty state follows a moment later, which
    // is why it is awaited.
    QCOMPARE(page()->stateView()->state(), State::Loading);
    QTRY_COMPARE(page()->stateView()->state(), State::Empty);
    QVERIFY(requests().isEmpty());
    QVERIFY(out.text().contains("❌ User not logged in!"));
    // A reload asked for by an event must respect the missing login as well, not only the first
    // load.
    ctx_->summaryUpdate.add();
    QTest::qWait(20);
    QVERIFY(requests().isEmpty());
}

// A summary requested reloads without the spinner, once per event.
void TestSummariesList::summaryUpdateReloadsQuietlyOnce() {
    openScreen();
    answerLast({summary("a")});
    QTRY_COMPARE(page()->stateView()->state(), State::Content);
    // Each state change from here on is recorded, so a spinner that came and went between two
    // checks would still be found.
    QList<State> seen;
    connect(page()->stateView(), &ui::StateView::stateChanged, this, [&](State s) { seen << s; });
    ctx_->summaryUpdate.add();
    QTRY_COMPARE(requests().size(), 2);
    // The count of two is reached already; the wait leaves time for a third request, should one
    // event cause two loads.
    QTest::qWait(20);
    QCOMPARE(requests().size(), 2);
    answerLast({summary("b"), summary("a")});
    QTRY_COMPARE(page()->cards().size(), 2);
    QVERIFY(!seen.contains(State::Loading));
}

// The server answers a request at once with a summary not yet written: its card says so, and the list
// asks again quietly until the summary is done.
void TestSummariesList::unprocessedSummaryPollsUntilDone() {
    openScreen();
    // Shortened before the first answer arrives, because that unfinished answer starts the
    // polling.
    page()->poll()->setInterval(20ms);
    answerLast({summary("new", false), summary("old")});
    QTRY_COMPARE(page()->cards().size(), 2);
    // Used only until the next answer; afterwards the test asks the page for its cards again.
    SummaryCard* writing = page()->cards()[0];
    QVERIFY(writing->isBeingWritten());
    QVERIFY(writing->bodyText().contains(QStringLiteral("being written")));
    // An unfinished summary has no title yet, so the card makes one from its type: TASKS becomes
    // "Tasks summary".
    QCOMPARE(writing->titleText(), QStringLiteral("Tasks summary"));
    QVERIFY(page()->poll()->isActive());

    QList<State> seen;
    connect(page()->stateView(), &ui::StateView::stateChanged, this, [&](State s) { seen << s; });
    QTRY_COMPARE(requests().size(), 2);
    // The first poll again brings an unfinished summary, so the list has to keep asking and not
    // stop after one try.
    answerLast({summary("new", false), summary("old")});
    QTRY_COMPARE(requests().size(), 3);
    // A poll repeats the first request's dates and search term unchanged.
    QCOMPARE(lastArguments(), requests().first().arguments);
    answerLast({summary("new", true, QStringLiteral("Finished text")), summary("old")});
    QTRY_VERIFY(!page()->poll()->isActive());
    QCOMPARE(page()->cards()[0]->bodyText(), QStringLiteral("Finished text"));
    QVERIFY(!seen.contains(State::Loading));
    // Three intervals of 20 ms, long enough for a poll still running to make a fourth request.
    QTest::qWait(60);
    QCOMPARE(requests().size(), 3);
}

void TestSummariesList::pollingStopsAtTheLimitAndWaitsWhileHidden() {
    openScreen();
    page()->poll()->setInterval(20ms);
    answerLast({summary("new", false)});
    QTRY_COMPARE(requests().size(), 2);
    // Three intervals pass while the poll's own request is still open.
    QTest::qWait(60);
    QCOMPARE(requests().size(), 2); // no second poll while one is unanswered
    answerLast({summary("new", false)});

    // Hidden (another screen over it, a minimised window): ticks pass without a request.
    window_->hide();
    // About five intervals. The poll stays active while the window is hidden, so it can go on by
    // itself once the window is shown again.
    QTest::qWait(100);
    QCOMPARE(requests().size(), 2);
    QVERIFY(page()->poll()->isActive());
    window_->show();
    QTRY_COMPARE(requests().size(), 3);

    // Five minutes after the first unfinished answer the list stops asking.
    answerLast({summary("new", false)});
    // One second over the five minutes, on the context's fake clock, so the test need not really
    // wait. The next tick finds the time used up and ends the polling without a request.
    ctx_->clock.advanceSeconds(301);
    QTRY_VERIFY(!page()->poll()->isActive());
    QTest::qWait(100);
    QCOMPARE(requests().size(), 3);
}

// a, b and c typed 100 ms apart: one request with "abc", not before 200 ms after the last key.
void TestSummariesList::searchWaitsForAPauseInTyping() {
    openScreen();
    answerLast({});
    QCOMPARE(page()->searchDebounce().interval(), 200);
    QLineEdit* edit = page()->searchField()->lineEdit();
    edit->setFocus();
    QElapsedTimer gap;
    qint64 longestGap = 0;
    for (const char key : {'a', 'b', 'c'}) {
        // The gap timer is not valid before the first key, so there is neither a wait nor a
        // measurement ahead of "a".
        if (gap.isValid()) {
            QTest::qWait(100);
            // The real gap is measured, since a wait of 100 ms can take much longer on a busy
            // machine.
            longestGap = std::max(longestGap, gap.elapsed());
        }
        QTest::keyClick(edit, key);
        gap.start();
    }
    // The search pause is 200 ms. If a gap came within 10 ms of it, a request could rightly have
    // gone out between two keys, and the count below would prove nothing.
    if (longestGap >= 190)
        QSKIP("the machine is too busy to type 100 ms apart");
    QCOMPARE(requests().size(), 1);
    QTRY_COMPARE(requests().size(), 2);
    // Measured from the last key. One millisecond is allowed because elapsed() counts whole
    // milliseconds.
    QVERIFY2(gap.elapsed() >= 199, qPrintable(QString::number(gap.elapsed())));
    QCOMPARE(lastArguments(), (QStringList{"2026-12-16", "abc", ""}));
    // Longer than another full pause, so a second request for the same term would have gone out by
    // then.
    QTest::qWait(250);
    QCOMPARE(requests().size(), 2);

    // Clearing the field drops the search term again.
    edit->clear();
    // Clearing the field goes through the same pause, so the request has to be awaited.
    QTRY_COMPARE(requests().size(), 3);
    QCOMPARE(lastArguments(), (QStringList{"2026-12-16", "", ""}));
}

void TestSummariesList::cardTexts_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DateTime>("start");
    QTest::addColumn<DateTime>("end");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("dateLine");
    const DateTime may1 = DateTime::local(2024, 5, 1);
    QTest::newRow("one day") << "Day"
                             << "Short" << may1 << may1 << "Day"
                             << "Short"
                             << "📅 2024-05-01";
    // As the server sends an interval: the first day's start to the last day's end, in the user's zone.
    QTest::newRow("a week, as stored")
        << "Week"
        << "Short" << may1 << DateTime::local(2024, 5, 7, 23, 59, 59, 999) << "Week"
        << "Short"
        << "📅 2024-05-01-2024-05-07";
    // Start and end differ as instants but fall on the same day, so the date is shown once.
    QTest::newRow("a day's instants") << "Day"
                                      << "Short" << may1 << DateTime::local(2024, 5, 1, 23, 59, 59) << "Day"
                                      << "Short"
                                      << "📅 2024-05-01";
    // The text is cut to 1024 characters in all: 1021 of its own and three dots.
    QTest::newRow("1500 characters") << "Long" << QString(1500, QLatin1Char('x')) << may1 << may1 << "Long"
                                     << QString(1021, QLatin1Char('x')) + "..."
                                     << "📅 2024-05-01";
    // In the title the line break becomes a space and the question mark at the end is dropped,
    // while the body keeps its Markdown marks as typed.
    QTest::newRow("title on one line") << "Why\nhabits?"
                                       << "## Raw *marks*" << may1 << may1 << "Why habits"
                                       << "## Raw *marks*"
                                       << "📅 2024-05-01";
}

void TestSummariesList::cardTexts() {
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(DateTime, start);
    QFETCH(DateTime, end);
    // The times go in as UTC and the card has to turn them back into local days. Midnight on 1 May
    // in Auckland is noon on 30 April in UTC, so a card that skipped the conversion would show the
    // wrong day.
    const Summary s(QStringLiteral("s1"), QStringLiteral("AUTO"), {}, title, text, start.toUtc(), end.toUtc(),
                    {}, true, QStringLiteral("u"), QStringLiteral("MANUAL"));
    SummaryCard card(s, {});
    QTEST(card.titleText(), "shownTitle");
    QTEST(card.bodyText(), "shownText");
    QTEST(card.dateText(), "dateLine");
    QCOMPARE(card.viewButton()->toolTip(), QStringLiteral("View Summary"));
    QCOMPARE(card.viewButton()->accessibleName(), QStringLiteral("View Summary"));

    // Painted, each text is still a static text of the card (named after its title); the button follows.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&card);
    QCOMPARE(a11y->text(QAccessible::Name), card.titleText());
    // Three painted texts and one button. The texts are no widgets of their own, so the card
    // itself has to report them to screen readers.
    QCOMPARE(a11y->childCount(), 4);
    // The order is the one in which a screen reader meets them: title, body, date line. The button
    // comes last, at index 3.
    const QStringList texts{card.titleText(), card.bodyText(), card.dateText()};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(a11y->child(i)->role(), QAccessible::StaticText);
        QCOMPARE(a11y->child(i)->text(QAccessible::Name), texts[i]);
    }
    QCOMPARE(a11y->child(3)->text(QAccessible::Name), QStringLiteral("View Summary"));
}

// Each painted text is selected with the pointer and copied as a label's was; the title keeps clear of
// the button, and the line of a summary being written follows its spinner.
void TestSummariesList::cardTextsSelectAndCopy() {
    SummaryCard card(summary(QStringLiteral("s1"), true, QStringLiteral("Plan the\nweek")), {});
    // The height depends on how the text wraps at a given width, so it is asked for at the same
    // 500 pixels.
    card.resize(500, card.heightForWidth(500));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // The painted texts are numbered from the top: 0 is the title, 1 the body, 2 the date line.
    QVERIFY(card.paintedTextRect(0).right() < card.viewButton()->geometry().left());
    const QRect body = card.paintedTextRect(1);
    // Exactly two lines high, since the line break in "Plan the\nweek" must be kept and neither
    // line wraps at this width.
    QCOMPARE(body.height(), 2 * QFontMetrics(ui::roleFont(ui::TextRole::Body)).height());
    // Both ends of the drag lie just inside the body, in its first and its last line, so the whole
    // text should be selected.
    const QPoint start(body.left() + 1, body.top() + 2);
    const QPoint end(body.right(), body.bottom() - 2);
    dragWithLeftButton(card, start, end);
    QCOMPARE(card.selectedText(), QStringLiteral("Plan the\nweek"));
    // Emptied first, so that the check below can pass only through the copy made here.
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(&card, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Plan the\nweek"));
    const QRect title = card.paintedTextRect(0);
    // A double click selects one word: near the left edge of "Title s1" that is "Title". It also
    // has to replace the selection made in the body.
    QTest::mouseDClick(&card, Qt::LeftButton, {}, QPoint(title.left() + 2, title.center().y()));
    QCOMPARE(card.selectedText(), QStringLiteral("Title"));

    SummaryCard writing(summary(QStringLiteral("s2"), false), {});
    writing.resize(500, writing.heightForWidth(500));
    writing.show();
    QVERIFY(QTest::qWaitForWindowExposed(&writing));
    auto* spinner = writing.findChild<ui::Spinner*>();
    QVERIFY(spinner && spinner->isVisible());
    QVERIFY(spinner->geometry().right() < writing.paintedTextRect(1).left());
    // The line with the spinner must end above the date line, so that the two do not overlap.
    QVERIFY(writing.paintedTextRect(1).bottom() < writing.paintedTextRect(2).top());
}

// The eye opens the summary, the round button the request form, both over the window.
void TestSummariesList::cardButtonsOpenScreens() {
    openScreen();
    QCOMPARE(screen_->addButton()->accessibleName(), QStringLiteral("New Summary"));
    answerLast({summary("s7")});
    QTRY_COMPARE(page()->cards().size(), 1);
    page()->cards()[0]->viewButton()->click();
    QCOMPARE(window_->count(), 2);
    auto* detail = qobject_cast<SummaryDetailScreen*>(window_->currentPage());
    QVERIFY(detail);
    // The screen is opened with the id of the card that was clicked.
    QCOMPARE(detail->summaryId(), QStringLiteral("s7"));
    QCOMPARE(window_->transition(1), ui::NavigationStack::Transition::Scale);
    // The summary is closed first, so that the form opens over the list and not over the summary.
    window_->pop();
    screen_->addButton()->click();
    QVERIFY(qobject_cast<SummarizationFormScreen*>(window_->currentPage()));
}

QTEST_MAIN(TestSummariesList)
#include "tst_summaries_list.moc"
