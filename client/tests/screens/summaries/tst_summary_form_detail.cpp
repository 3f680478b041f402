// The summary request form and the summary in full against the fake services: what a request sends,
// validation, what an accepted, a refused and an over-the-limit request show; the detail's states, its
// widths, its Markdown, the cited highlights and a summary still being written.
#include "fake_backend.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "screens/summaries/processing_poll.h"
#include "screens/summaries/summarization_form_screen.h"
#include "screens/summaries/summary_detail_screen.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/date_picker.h"
#include "ui/icon_text_row.h"
#include "ui/markdown_view.h"
#include "ui/message_bar.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <memory>

using State = ui::StateView::State;
using namespace std::chrono_literals;

namespace {

// Builds the rejection the tests hand to a pending call. The text is the same for each status, and
// none of the tests expect to see it: the screens must show their own sentence or the server
// message instead.
RestError statusError(int status, const QString& serverMessage = {}) {
    RestError error;
    error.kind = RestError::Kind::Status;
    error.httpStatus = status;
    error.text = QStringLiteral("Exception: Failed to insert summary");
    error.serverMessage = serverMessage;
    return error;
}

// The title holds a line break and the period ends on the last millisecond of 7 May, because
// detailShowsTheSummary checks that the title comes out on one line and that the end is shown as
// 2024-05-07.
Summary detailed(bool processed, QList<HighlightSummary> highlights, const QString& text) {
    return Summary(QStringLiteral("s1"), QStringLiteral("INSIGHTS"), {}, QStringLiteral("Weekly\ninsights?"),
                   text, DateTime::local(2024, 5, 1), DateTime::local(2024, 5, 7, 23, 59, 59, 999),
                   std::move(highlights), processed, QStringLiteral("u"), QStringLiteral("MANUAL"));
}

// The body a request sends, as text.
QByteArray bodyOf(const FakeCall& call) {
    // Comparing the dumped text also pins the order of the keys, and tells a key sent as null from
    // a key left out.
    return QByteArray::fromStdString(call.body.dump());
}

// Finds a link's position in the document.
int linkPosition(QTextDocument* document) {
    // Walks the blocks and, inside each, the runs of equally formatted text. The first run that
    // carries a link ends the search, and its position counts from the start of the document, as
    // QTextCursor expects.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                return it.fragment().position();
    // No link found; the caller checks for a negative position before it moves a cursor there.
    return -1;
}

} // namespace

class TestSummaryFormDetail : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once, and init and cleanup around each test function and each row
    // of a data table.
    void initTestCase();
    void init();
    void cleanup();

    void defaultRequestSendsTodayForAllWithTheZone();
    void requestWithoutAZoneNamesNone();
    void chosenCategoryAndIntervalAreSent();
    void intervalPickerLimits();
    void missingChoicesAreRefusedUnderTheirFields();
    void acceptedRequestClosesAndAnnounces();
    void refusedRequest_data();
    void refusedRequest();

    void detailShowsTheSummary();
    void highlightsFollowTheWindowWidth();
    void textTakesTheHeightItNeeds();
    void highlightRowsCutAndInventNothing();
    void citedHighlightOpensWithASlide();
    void markdownRendersAndLinksDoNothing();
    void failedLoads();
    void unprocessedDetailPollsUntilDone();

public slots:
    // Stands outside the private slots because QtTest runs those as tests; it still has to be a
    // slot, since QDesktopServices calls it by name.
    void onUrl(const QUrl&) { ++urlsOpened_; }

private:
    void openForm();
    void openDetail(int width = 1280);
    SummaryDetailView* detailView() const { return detail_; }
    SummarizationForm* form() const { return form_; }
    // Filters by operation, so that other calls a screen makes do not disturb the counts.
    QList<FakeCall> inserts() const { return ctx_->rest.callsOf(QStringLiteral("insertSummaries")); }

    // Declared before window_, so that it is destroyed after it, the same order cleanup() uses.
    std::unique_ptr<FakeScreenContext> ctx_;
    std::unique_ptr<ui::NavigationStack> window_;
    // Set by openForm and not cleared afterwards. Use it only in a test that has called openForm,
    // and not after the page has been popped.
    SummarizationForm* form_ = nullptr;
    SummaryDetailView* detail_ = nullptr;
    // Grows only while markdownRendersAndLinksDoNothing has onUrl installed as the https handler.
    int urlsOpened_ = 0;
};

void TestSummaryFormDetail::initTestCase() {
    ui::applyTheme(*qApp);
    // The checks look at end states, so nothing should have to wait for a transition. The kind of
    // transition asked for can still be read back, as citedHighlightOpensWithASlide does.
    ui::Animations::setEnabled(false);
}

void TestSummaryFormDetail::init() {
    // A new context starts with empty call lists, so the tests can compare absolute counts such as
    // one insert or two fetches.
    ctx_ = std::make_unique<FakeScreenContext>();
    // 11:30 UTC on 15 December is already 16 December in Auckland (this test's zone).
    ctx_->clock.set(DateTime::utc(2026, 12, 15, 11, 30, 0));
    // This setting supplies only the timeZone of the request. The day comes from elsewhere:
    // requestWithoutAZoneNamesNone clears the setting and still expects 2026-12-16, which is 11:30
    // UTC plus the 13 hours of Auckland's summer time.
    ctx_->settings.zone = QStringLiteral("Pacific/Auckland");
}

void TestSummaryFormDetail::cleanup() {
    // The pages were built from *ctx_, so the window holding them goes first; the other way round
    // a page could outlive its context.
    window_.reset();
    ctx_.reset();
}

// The form (the screen's body once signed in) over a first page, as the Summaries tab opens it; it
// leaves the stack when it asks to be closed.
void TestSummaryFormDetail::openForm() {
    window_ = std::make_unique<ui::NavigationStack>();
    // The empty page underneath makes the counts readable: 2 while the form is open, 1 once it has
    // closed.
    window_->push(new QWidget, ui::NavigationStack::Transition::None);
    form_ = new SummarizationForm(*ctx_);
    // The form only asks to be closed; whoever hosts it does the popping. With the window as
    // context object the connection ends when the window does.
    connect(form_, &SummarizationForm::closeRequested, window_.get(), [this] { window_->pop(); });
    window_->push(form_, ui::NavigationStack::Transition::None);
    window_->resize(1280, 800);
    window_->show();
    // Clicks, key presses and isVisible() checks need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// Returns with the fetch of s1 still pending, so the caller decides how it ends. A test may call
// this more than once: the new window replaces the old one, while the context and its recorded
// calls stay.
void TestSummaryFormDetail::openDetail(int width) {
    window_ = std::make_unique<ui::NavigationStack>();
    window_->push(new QWidget, ui::NavigationStack::Transition::None);
    detail_ = new SummaryDetailView(*ctx_, QStringLiteral("s1"));
    window_->push(detail_, ui::NavigationStack::Transition::None);
    // The width is set before the window shows, so the detail is laid out for it from the start;
    // highlightsFollowTheWindowWidth depends on this with 599.
    window_->resize(width, 800);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// "Request" at once: the type AUTO, categories null, one day (the user's, not UTC's), and the user's zone.
void TestSummaryFormDetail::defaultRequestSendsTodayForAllWithTheZone() {
    openForm();
    QCOMPARE(form_->typeField()->text(), QStringLiteral("Auto"));
    QCOMPARE(form_->categoryField()->text(), QStringLiteral("All"));
    QCOMPARE(form_->intervalField()->text(), QStringLiteral("2026-12-16"));
    // The two counts pin the length of the lists on offer, the category list including its "All"
    // entry. They have to change together with the lists.
    QCOMPARE(form_->typeField()->comboBox()->count(), 11);
    QCOMPARE(form_->categoryField()->comboBox()->count(), 57);
    form_->request();
    QCOMPARE(inserts().size(), 1);
    // One day fills both ends of the interval, and "All" travels as null, not as a list or a
    // missing key.
    QCOMPARE(
        bodyOf(inserts()[0]),
        QByteArray(R"({"dateInterval":{"startDate":"2026-12-16","endDate":"2026-12-16"},"categories":null,)"
                   R"("summarizationType":"AUTO","timeZone":"Pacific/Auckland"})"));
}

// A machine whose zone has no IANA name: the request leaves the zone to the server.
void TestSummaryFormDetail::requestWithoutAZoneNamesNone() {
    // Has to happen before openForm, so that the form is built without a zone.
    ctx_->settings.zone.reset();
    openForm();
    form_->request();
    QCOMPARE(inserts().size(), 1);
    // The timeZone key is missing altogether, not null, and the day is still the user's own.
    QCOMPARE(
        bodyOf(inserts()[0]),
        QByteArray(R"({"dateInterval":{"startDate":"2026-12-16","endDate":"2026-12-16"},"categories":null,)"
                   R"("summarizationType":"AUTO"})"));
}

// Follows the choices from their labels to the codes in the body, then sends a second request from
// the same form to see that the choices can be taken back.
void TestSummaryFormDetail::chosenCategoryAndIntervalAreSent() {
    openForm();
    SummarizationForm* form = form_;
    form->typeField()->comboBox()->setCurrentText(QStringLiteral("Tasks"));
    form->categoryField()->comboBox()->setCurrentText(QStringLiteral("Data And AI"));
    // The code cannot be had by upper-casing the label, which would give DATA_AND_AI; it has to be
    // looked up.
    QCOMPARE(form->category(), QStringLiteral("DATA_AI"));
    ui::DateRangePickerDialog* picker = form->openIntervalPicker();
    // The first date opens the range and the second closes it; accept() then carries it into the
    // field.
    QVERIFY(picker->chooseDate(QDate(2026, 5, 1)));
    QVERIFY(picker->chooseDate(QDate(2026, 5, 7)));
    picker->accept();
    QCOMPARE(form->intervalField()->text(), QStringLiteral("2026-05-01 - 2026-05-07"));
    form_->request();
    QCOMPARE(
        bodyOf(inserts().last()),
        QByteArray(R"({"dateInterval":{"startDate":"2026-05-01","endDate":"2026-05-07"},)"
                   R"("categories":["DATA_AI"],"summarizationType":"TASKS","timeZone":"Pacific/Auckland"})"));
    QVERIFY(form->isRequesting()); // one press, one summary
    // The first insert is still pending, so this second press must add no call.
    form_->request();
    QCOMPARE(inserts().size(), 1);
    // A failure frees the form again. Without it the next request() would be ignored, as the one
    // above was.
    ctx_->rest.writes.last().reject(statusError(500));
    QTRY_VERIFY(!form->isRequesting());

    // All again sends null; a single picked day is both ends.
    form->categoryField()->comboBox()->setCurrentText(QStringLiteral("All"));
    // Only one date is chosen this time before accepting, so the range is a single day and the
    // field shows it without a dash.
    picker = form->openIntervalPicker();
    picker->chooseDate(QDate(2026, 6, 2));
    picker->accept();
    QCOMPARE(form->intervalField()->text(), QStringLiteral("2026-06-02"));
    form_->request();
    // The type is still TASKS from the first request: a failed request does not reset what was
    // chosen.
    QCOMPARE(
        bodyOf(inserts().last()),
        QByteArray(R"({"dateInterval":{"startDate":"2026-06-02","endDate":"2026-06-02"},"categories":null,)"
                   R"("summarizationType":"TASKS","timeZone":"Pacific/Auckland"})"));
}

// The picker offers 1 January of the previous year to today, and opens on the interval; a click or
// Enter on the date box opens it.
void TestSummaryFormDetail::intervalPickerLimits() {
    openForm();
    QTest::mouseClick(form_->intervalField()->lineEdit(), Qt::LeftButton);
    ui::DateRangePickerDialog* picker = form_->intervalPicker();
    QVERIFY(picker && picker->isVisible());
    QCOMPARE(picker->firstDate(), QDate(2025, 1, 1));
    // The last day is the user's 16 December, although the clock stands at 15 December in UTC.
    QCOMPARE(picker->lastDate(), QDate(2026, 12, 16));
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    QCOMPARE(picker->selectedRange(),
             (std::optional(ui::DateRange{QDate(2026, 12, 16), QDate(2026, 12, 16)})));
    // One day before the first date on offer: the choice is refused and chooseDate says so by
    // returning false.
    QVERIFY(!picker->chooseDate(QDate(2024, 12, 31)));
    picker->reject();
    // The dialog need not be gone as soon as it is rejected, hence the wait. Dismissing it leaves
    // the interval as it was.
    QTRY_VERIFY(!form_->intervalPicker());
    QCOMPARE(form_->intervalField()->text(), QStringLiteral("2026-12-16"));
    form_->intervalField()->lineEdit()->setFocus();
    QTest::keyClick(form_->intervalField()->lineEdit(), Qt::Key_Return);
    QVERIFY(form_->intervalPicker());
    form_->intervalPicker()->reject();
}

void TestSummaryFormDetail::missingChoicesAreRefusedUnderTheirFields() {
    openForm();
    SummarizationForm* form = form_;
    // Index -1 empties a combo box, a state the form does not start in, since it opens with "Auto"
    // and "All".
    form->typeField()->comboBox()->setCurrentIndex(-1);
    form->categoryField()->comboBox()->setCurrentIndex(-1);
    QCOMPARE(form->typeField()->errorText(), QString()); // only "Request" validates
    form_->request();
    // Both fields complain after one press, so validation does not stop at the first missing
    // choice.
    QCOMPARE(form->typeField()->errorText(), QStringLiteral("Please select a summarization type"));
    QCOMPARE(form->categoryField()->errorText(), QStringLiteral("Please select a category"));
    QVERIFY(inserts().isEmpty());
    // Filling both gaps lets the same form send, and the insert counted below is the first one.
    form->typeField()->comboBox()->setCurrentIndex(0);
    form->categoryField()->comboBox()->setCurrentIndex(0);
    form_->request();
    QCOMPARE(form->typeField()->errorText(), QString());
    QCOMPARE(inserts().size(), 1);
}

void TestSummaryFormDetail::acceptedRequestClosesAndAnnounces() {
    openForm();
    int announced = 0;
    const Subscription sub = ctx_->summaryUpdate.subscribe([&] { ++announced; });
    form_->request();
    ctx_->rest.writes.last().resolve({});
    // Back to the empty first page: the form has emitted closeRequested and the handler from
    // openForm has popped it, so form_ must not be used from here on.
    QTRY_COMPARE(window_->count(), 1);
    QTRY_COMPARE(announced, 1);
    // The bar is looked up on the window, not on the form, because it has to outlast the page that
    // caused it.
    auto* bar = ui::MessageBarManager::find(window_.get());
    QVERIFY(bar && bar->isShowing());
    QCOMPARE(bar->text(), QStringLiteral("Summary request has been sent successfully!"));
    QCOMPARE(bar->kind(), ui::MessageKind::Success);
    QCOMPARE(bar->timer().interval(), 4000);
}

// Each row gives the status, the server's own message and the sentence the user should read. The
// server's message wins when there is one; an empty one falls back to the form's sentence. A 200
// counts as a refusal because a creation is accepted with 201.
void TestSummaryFormDetail::refusedRequest_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("serverMessage");
    QTest::addColumn<QString>("shown");
    QTest::newRow("server error") << 500 << ""
                                  << "Failed to request a new summary. Please try again.";
    QTest::newRow("200 is no acceptance") << 200 << ""
                                          << "Failed to request a new summary. Please try again.";
    QTest::newRow("daily maximum")
        << 429 << "Daily limit reached: at most 10 summaries per day. The limit resets at midnight UTC."
        << "Daily limit reached: at most 10 summaries per day. The limit resets at midnight UTC.";
}

// Refused: red, the form stays with its choices, nothing is announced.
void TestSummaryFormDetail::refusedRequest() {
    QFETCH(int, status);
    QFETCH(QString, serverMessage);
    openForm();
    int announced = 0;
    const Subscription sub = ctx_->summaryUpdate.subscribe([&] { ++announced; });
    form_->categoryField()->comboBox()->setCurrentText(QStringLiteral("Taxes"));
    form_->request();
    ctx_->rest.writes.last().reject(statusError(status, serverMessage));
    auto* bar = ui::MessageBarManager::find(window_.get());
    // Looked up again on each try, because the bar may not exist until the rejection has been
    // handled.
    QTRY_VERIFY((bar = ui::MessageBarManager::find(window_.get())) && bar->isShowing());
    QTEST(bar->text(), "shown");
    QCOMPARE(bar->kind(), ui::MessageKind::Error);
    // The empty page and the form: unlike an accepted request, a refused one does not close it.
    QCOMPARE(window_->count(), 2);
    QCOMPARE(form_->category(), QStringLiteral("TAXES"));
    // An absence cannot be waited for, so the event loop gets a moment in which a wrong
    // announcement would arrive.
    QTest::qWait(10);
    QCOMPARE(announced, 0);
}

void TestSummaryFormDetail::detailShowsTheSummary() {
    openDetail();
    // The fetch is unanswered, so the page must still be loading.
    QCOMPARE(detailView()->stateView()->state(), State::Loading);
    QCOMPARE(ctx_->rest.callsOf("fetchSummary").last().arguments, QStringList{"s1"});
    ctx_->rest.summaries.last().resolve(detailed(true, {{"h1", QStringLiteral("First")}}, "# Heading"));
    QTRY_COMPARE(detailView()->stateView()->state(), State::Content);
    // The line break in the title has become a space.
    QCOMPARE(detailView()->titleLabel()->text(), QStringLiteral("Weekly insights"));
    QVERIFY(detailView()->titleLabel()->font().italic());
    QCOMPARE(detailView()->textView()->markdown(), QStringLiteral("# Heading"));
    // The last millisecond of 7 May is still shown as 7 May, not rounded into the next day.
    QCOMPARE(detailView()->dateLabel()->text(), QStringLiteral("📅 2024-05-01-2024-05-07"));
    QVERIFY(detailView()->highlightsBlock()->isVisible());
}

// Narrower than 600 the block goes, from 600 it is back; the summary is not requested again for it.
void TestSummaryFormDetail::highlightsFollowTheWindowWidth() {
    // One pixel below the limit: the block is hidden from the first layout on, and not only after
    // a resize.
    openDetail(599);
    ctx_->rest.summaries.last().resolve(detailed(true, {{"h1", QStringLiteral("First")}}, "Text"));
    QTRY_COMPARE(detailView()->stateView()->state(), State::Content);
    QVERIFY(!detailView()->highlightsBlock()->isVisible());
    QVERIFY(detailView()->dateLabel()->isVisible());
    // Exactly 600 already counts as wide.
    window_->resize(600, 800);
    QTRY_VERIFY(detailView()->highlightsBlock()->isVisible());
    window_->resize(599, 800);
    QTRY_VERIFY(!detailView()->highlightsBlock()->isVisible());
    QCOMPARE(ctx_->rest.callsOf("fetchSummary").size(), 1);

    // A summary that cites nothing has no block at any width.
    openDetail(1280);
    // last() matters here: the context still holds the call of the first window, and the new
    // window's call comes after it.
    ctx_->rest.summaries.last().resolve(detailed(true, {}, "Text"));
    QTRY_COMPARE(detailView()->stateView()->state(), State::Content);
    // The block does not exist at all, where a narrow window merely hides it.
    QVERIFY(!detailView()->highlightsBlock());
}

// A short text is followed at once by the highlights, not by an empty band; a long one scrolls by itself
// and leaves the highlights and the date on screen.
void TestSummaryFormDetail::textTakesTheHeightItNeeds() {
    // Two hundred paragraphs are far more than a window 800 pixels high can show.
    const QString longText = QStringLiteral("A paragraph of the summary.\n\n").repeated(200);
    for (const QString& text : {QStringLiteral("Short text"), longText}) {
        openDetail();
        ctx_->rest.summaries.last().resolve(detailed(true, {{"h1", QStringLiteral("First")}}, text));
        QTRY_COMPARE(detailView()->stateView()->state(), State::Content);
        ui::MarkdownView* view = detailView()->textView();
        QWidget* highlights = detailView()->highlightsBlock();
        QTRY_VERIFY(highlights->isVisible());
        // QRect::bottom() is the last row inside the rectangle, so two widgets that touch give a
        // gap of 1, not 0.
        const int gap = highlights->geometry().top() - view->geometry().bottom();
        QVERIFY2(gap <= 2 * ui::tokens::SpaceS, qPrintable(QStringLiteral("%1 px between").arg(gap)));
        // The label's position is relative to its parent, so it is mapped into window coordinates
        // before being tested against the window.
        const QRect date(detailView()->dateLabel()->mapTo(window_.get(), QPoint(0, 0)),
                         detailView()->dateLabel()->size());
        QVERIFY(window_->rect().contains(date));
        if (text == longText)
            QVERIFY(view->verticalScrollBar()->maximum() > 0);
    }
}

// Three rows for three cases: content too long for a row, no content at all, and content that
// fits.
void TestSummaryFormDetail::highlightRowsCutAndInventNothing() {
    openDetail();
    ctx_->rest.summaries.last().resolve(detailed(
        true, {{"h1", QString(300, QLatin1Char('y'))}, {"h2", std::nullopt}, {"h3", QStringLiteral("Short")}},
        "Text"));
    QTRY_COMPARE(detailView()->highlightRows().size(), 3);
    const QList<ui::IconTextRow*> rows = detailView()->highlightRows();
    // Of 300 characters 253 remain, and with the three dots the label is 256 long.
    QCOMPARE(rows[0]->label()->text(), QString(253, QLatin1Char('y')) + "...");
    // A highlight without content keeps its row and shows an empty label, with no placeholder
    // text.
    QCOMPARE(rows[1]->label()->text(), QString());
    QCOMPARE(rows[2]->label()->text(), QStringLiteral("Short"));
    // The list scrolls inside a limited height, so many citations cannot push the text away.
    QVERIFY(detailView()->highlightsBlock()->findChild<QScrollArea*>()->maximumHeight() <= 210);
}

void TestSummaryFormDetail::citedHighlightOpensWithASlide() {
    openDetail();
    ctx_->rest.summaries.last().resolve(detailed(true, {{"h9", QStringLiteral("Cited")}}, "Text"));
    QTRY_COMPARE(detailView()->highlightRows().size(), 1);
    detailView()->highlightRows()[0]->setFocus();
    QTest::keyClick(detailView()->highlightRows()[0], Qt::Key_Return);
    // The empty page, the detail and the highlight on top of it.
    QCOMPARE(window_->count(), 3);
    auto* highlight = qobject_cast<HighlightDetailScreen*>(window_->currentPage());
    QVERIFY(highlight);
    QCOMPARE(highlight->highlightId(), QStringLiteral("h9"));
    // Pages are numbered from 0, so 2 is the highlight just opened. Its transition kind is
    // remembered even with animations switched off.
    QCOMPARE(window_->transition(2), ui::NavigationStack::Transition::Slide);
    window_->pop();
    QTRY_COMPARE(window_->count(), 2);
    QCOMPARE(detailView()->stateView()->state(), State::Content);
    // Coming back shows the summary already loaded; it is not fetched a second time.
    QCOMPARE(ctx_->rest.callsOf("fetchSummary").size(), 1);
}

// Headings, lists, tables, fenced code and struck-through text render; a link is drawn but a click on
// it opens nothing.
void TestSummaryFormDetail::markdownRendersAndLinksDoNothing() {
    openDetail();
    const QString markdown = QStringLiteral(
        "## Tasks\n\n- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```\ncode()\n```\n\n~~gone~~ "
        "[site](https://example.org)\n");
    ctx_->rest.summaries.last().resolve(detailed(true, {}, markdown));
    QTRY_COMPARE(detailView()->stateView()->state(), State::Content);
    QTextDocument* doc = detailView()->textView()->document();
    bool heading = false, list = false, code = false, strike = false;
    // Each flag collects over the whole document, so one matching block or run is enough to set
    // it.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        heading |= block.blockFormat().headingLevel() == 2;
        list |= block.textList() != nullptr;
        // The text alone would also match an ordinary paragraph; the fence property shows that it
        // was read as a code block.
        code |= block.text() == QStringLiteral("code()") &&
                block.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
        // A change of format starts a new run, so the struck-through word stands in a run of its
        // own.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            strike |=
                it.fragment().text() == QStringLiteral("gone") && it.fragment().charFormat().fontStrikeOut();
    }
    QVERIFY(heading && list && code && strike);
    // Qt keeps a table as a child frame of the root frame. The list must not be empty before
    // first() is called on it.
    QVERIFY(doc->rootFrame()->childFrames().size() >= 1);
    QVERIFY(qobject_cast<QTextTable*>(doc->rootFrame()->childFrames().first()));

    // Opening an https address would now call onUrl instead of starting a browser, which makes an
    // unwanted opening countable.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "onUrl");
    const int link = linkPosition(doc);
    QVERIFY(link >= 0);
    ui::MarkdownView* view = detailView()->textView();
    QTextCursor cursor(doc);
    // One character into the link, so that the point clicked lies inside it and not on its edge.
    cursor.setPosition(link + 1);
    // cursorRect() answers in viewport coordinates, which is why the click below goes to the
    // viewport.
    const QPoint at = view->cursorRect(cursor).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(20);
    QCOMPARE(urlsOpened_, 0);
    // The handler is registered for the whole process and would otherwise stay in place for the
    // tests that follow.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestSummaryFormDetail::failedLoads() {
    // A failed first load ends on the failure text with "Retry", not on a lasting spinner.
    openDetail();
    ctx_->rest.summaries.last().reject(statusError(404));
    QTRY_COMPARE(detailView()->stateView()->state(), State::Error);
    QCOMPARE(detailView()->stateView()->errorText(), QStringLiteral("Failed to load summary."));
    // "Retry" sends a second fetch, which becomes the last entry and is the one resolved below.
    detailView()->stateView()->retryButton()->click();
    QCOMPARE(ctx_->rest.callsOf("fetchSummary").size(), 2);
    ctx_->rest.summaries.last().resolve(detailed(true, {}, "Text"));
    QTRY_COMPARE(detailView()->stateView()->state(), State::Content);

    // A failed reload keeps the card.
    detailView()->load();
    ctx_->rest.summaries.last().reject(statusError(500));
    // The state is already Content before the failure arrives, so a QTRY check would pass at once
    // and prove nothing; the error needs time to be handled first.
    QTest::qWait(20);
    QCOMPARE(detailView()->stateView()->state(), State::Content);
    QCOMPARE(detailView()->textView()->markdown(), QStringLiteral("Text"));
}

// The detail asks again by itself while a summary is unprocessed: the first answer is unfinished,
// the second finished, and after that the polling must stop.
void TestSummaryFormDetail::unprocessedDetailPollsUntilDone() {
    openDetail();
    // Shortened before the first answer arrives, so that the repeat comes within milliseconds.
    detailView()->poll()->setInterval(20ms);
    // Unprocessed, with neither title nor text, so the page has to fill in both by itself.
    ctx_->rest.summaries.last().resolve(Summary(
        QStringLiteral("s1"), QStringLiteral("TASKS"), {}, QString(), QString(), DateTime::local(2024, 5, 1),
        DateTime::local(2024, 5, 1), {}, false, QStringLiteral("u"), QStringLiteral("MANUAL")));
    QTRY_COMPARE(detailView()->stateView()->state(), State::Content);
    // With an empty title the heading is made from the type: TASKS gives "Tasks summary".
    QCOMPARE(detailView()->titleLabel()->text(), QStringLiteral("Tasks summary"));
    QVERIFY(detailView()->textView()->toPlainText().contains(QStringLiteral("being written")));
    // Nothing in the test asks for this second fetch; it comes from the poll.
    QTRY_COMPARE(ctx_->rest.callsOf("fetchSummary").size(), 2);
    ctx_->rest.summaries.last().resolve(detailed(true, {}, "Done"));
    QTRY_COMPARE(detailView()->textView()->markdown(), QStringLiteral("Done"));
    QVERIFY(!detailView()->poll()->isActive());
    // Three intervals of 20 ms pass, enough for a poll still running to show itself as a third
    // fetch.
    QTest::qWait(60);
    QCOMPARE(ctx_->rest.callsOf("fetchSummary").size(), 2);
}

QTEST_MAIN(TestSummaryFormDetail)
#include "tst_summary_form_detail.moc"
