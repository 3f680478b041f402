// The Summaries tab in the main layout on a real window against lumiquill-server (background jobs every
// second) and its identity stand-in: a summary requested through the form is sent exactly, the form
// closes with its message for four seconds, the list shows the summary being written and then, without a
// click, its text; the summary in full shows its title, Markdown, cited highlights (from 600 pixels on)
// and date line, and a cited highlight opens with a slide. A fake chat endpoint writes the summary and
// holds its answer, so the test decides when the summary is done: once the list has shown it as being
// written.
#include "app/main_window_context.h"
#include "app/rest_services.h"
#include "app/tab_frame.h"
#include "await_pending.h"
#include "core/helper_date.h"
#include "core/helper_text.h"
#include "fake_http_server.h"
#include "identity/identity_client.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "screens/summaries/summarization_form_screen.h"
#include "screens/summaries/summarization_page.h"
#include "screens/summaries/summarization_screen.h"
#include "screens/summaries/summary_card.h"
#include "screens/summaries/summary_detail_screen.h"
#include "service/highlight_rest_service.h"
#include "service/summary_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/bottom_nav_bar.h"
#include "ui/button.h"
#include "ui/date_picker.h"
#include "ui/icon_button.h"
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
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using identity::IdentityClient;

namespace {

// The waiting macros return as soon as their condition holds, so this ceiling costs time only when
// a step fails.
constexpr int kTimeoutMs = 30000; // Argon2id hashing is slow under sanitizers
// The tab's index serves the tab's stack, the click position in the navigation bar and the check
// of the current tab, so moving the tab means changing it here.
constexpr int kSummariesTab = 2;
// The card and the full view are both compared with this text exactly, final newline included, so
// nothing on the way may trim it. It has to stay short, because the card cuts long texts: the list
// test's 1500 characters become 1021 plus three dots.
const QString kWritten = QStringLiteral(
    "## Tasks\n\n- [ ] Retrain the ranking model on the cleaned dataset\n- [ ] Compare ~~old~~ new "
    "embeddings\n\n| model | score |\n|---|---|\n| baseline | 0.71 |\n");

// The program's summary client, keeping every request body it sends.
class RecordingSummaries final : public SummaryRestService {
public:
    explicit RecordingSummaries(SummaryRestService& real)
        : real_(real) {}
    // In the order sent. The test expects exactly one entry after the form closes, so a form that
    // sends twice would show up as two.
    QList<Json> requestBodies;

    // Both reads go straight to the real service; only the request to write a summary is recorded.
    Pending<QList<Summary>> fetchSummaries(const QString& token, const QString& fromDate,
                                           const QString& searchTerm,
                                           const std::optional<QString>& toDate) override {
        return real_.fetchSummaries(token, fromDate, searchTerm, toDate);
    }
    Pending<Summary> fetchSummary(const QString& token, const QString& id) override {
        return real_.fetchSummary(token, id);
    }
    // The body is kept before it is passed on, so it is recorded even when the server refuses the
    // request.
    Pending<void> insertSummaries(const QString& token, const Json& request) override {
        requestBodies << request;
        return real_.insertSummaries(token, request);
    }

private:
    // Only a reference is held, so the wrapped service must outlive this object.
    SummaryRestService& real_;
};

} // namespace

// One long scenario, because each step builds on the state the step before it left on the server
// and in the window.
class TestSummariesE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void requestedSummaryIsWrittenAndShownInFull();

private:
    SummarizationPage* page() const { return screen_->page(); }
    // The list's card of the newest summary, when built.
    SummaryCard* newestCard() const {
        // The waiting conditions ask for the card anew on each try and check for null first, so
        // they do not depend on one card object surviving a reload of the list.
        const QList<SummaryCard*> cards = page()->cards();
        return cards.isEmpty() ? nullptr : cards.first();
    }

    // Members are destroyed in reverse order of declaration. The context is built from the client
    // and the recorder, so it stands after both, and the window stands after the context.
    FakeHttpServer chat_;
    TestServer server_;
    std::unique_ptr<IdentityClient> client_;
    std::unique_ptr<RecordingSummaries> recorder_;
    std::unique_ptr<MainWindowContext> main_;
    std::unique_ptr<ui::NavigationStack> window_;
    // Both pointers are null until the test function has built the window, and nothing here
    // deletes them. page() may be called only after screen_ is set.
    Layout* layout_ = nullptr;
    SummarizationScreen* screen_ = nullptr;
};

// The order matters: the chat endpoint must listen before its address goes into the server's
// arguments, the arguments must be set before the server starts, and the server must run before a
// user can sign up. If a check fails here, QTest runs no test function, so the test uses these
// members without null checks.
void TestSummariesE2e::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    ui::applyTheme(*qApp);
    ui::Animations::setEnabled(false);
    QVERIFY(chat_.listen());
    // Set before the server starts, so no request can be answered early. With a job every second,
    // an immediate answer could finish the summary before the list had shown it as being written.
    chat_.setHolding(true);
    server_.setExtraArguments({QStringLiteral("--scheduler-tick-seconds"), QStringLiteral("1"),
                               QStringLiteral("--summarizer-url"), chat_.baseUrl() + QStringLiteral("/v1"),
                               QStringLiteral("--summarizer-model"), QStringLiteral("test-model")});
    LUMIQUILL_START_TEST_SERVER(server_);
    server_.useAsBackend();
    // A new user has no summaries, which the later wait for the empty state and the count of one
    // card rely on.
    client_ = server_.signUpNewUser(QStringLiteral("summaries"), kTimeoutMs);
    QVERIFY(client_);
    recorder_ = std::make_unique<RecordingSummaries>(summaryRestService());
    // The program's own services are used as they are, except that the summary service is replaced
    // by the recorder around it.
    const Backend::Services real = MainWindowContext::restServices();
    main_ = std::make_unique<MainWindowContext>(
        *client_, Backend::Services{real.highlights, *recorder_, real.notifications, real.usageLimits,
                                    real.support, real.account});
}

// The window goes first, then the context its screens were built on, then the client. Resetting an
// empty pointer does nothing, so this also works when the setup stopped early.
void TestSummariesE2e::cleanupTestCase() {
    window_.reset();
    main_.reset();
    client_.reset();
}

void TestSummariesE2e::requestedSummaryIsWrittenAndShownInFull() {
    // Highlights of yesterday and today that the server files under data and AI.
    Backend& backend = main_->context().backend;
    // Read once, so that the highlights' times, the chosen dates and the expected texts all come
    // from the same instant.
    const DateTime now = DateTime::now();
    // One day in microseconds: 86,400 seconds times 1,000,000.
    const DateTime yesterday = now.addMicroseconds(-86'400'000'000);
    for (const auto& [text, when] :
         {std::pair{
              QStringLiteral("Machine learning models need clean training data; label the dataset before "
                             "training the neural network."),
              yesterday},
          std::pair{QStringLiteral("Evaluate the AI model on a held-out dataset and compare embeddings from "
                                   "the language model."),
                    now}}) {
        const Highlight h(std::nullopt, text, when, QStringLiteral("e2e"), std::nullopt, std::nullopt, {},
                          false, false);
        // An empty error text means success; comparing the text prints the reason when an insert
        // fails. Each insert is awaited, so both highlights are stored before the summary is
        // requested.
        QCOMPARE(awaitPending(backend.insertHighlight(insertHighlightBody(h)), kTimeoutMs).errorText(),
                 QString());
    }

    window_ = std::make_unique<ui::NavigationStack>();
    layout_ = new Layout(main_->context());
    // The layout is page 0 of the window. Later counts build on this: 1 means that the layout is
    // alone again, 3 that the summary and a highlight lie over it.
    window_->push(layout_, ui::NavigationStack::Transition::None);
    window_->resize(1280, 800);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // The tab has a stack of its own, with the list as its bottom page. The form and the full
    // views open on the window's stack instead.
    screen_ = qobject_cast<SummarizationScreen*>(layout_->tabStack(kSummariesTab)->page(0));
    QVERIFY(screen_);
    QTest::mouseClick(layout_->navBar(), Qt::LeftButton, {},
                      layout_->navBar()->itemRect(kSummariesTab).center());
    QTRY_COMPARE(layout_->currentIndex(), kSummariesTab);
    // Waiting for the empty state ends the first load, so a card seen later can only come from the
    // request made below.
    QTRY_COMPARE_WITH_TIMEOUT(page()->stateView()->state(), ui::StateView::State::Empty, kTimeoutMs);

    // The form: type "Tasks", category Data And AI, yesterday to today.
    QTest::mouseClick(screen_->addButton(), Qt::LeftButton);
    auto* formScreen = qobject_cast<SummarizationFormScreen*>(window_->currentPage());
    QVERIFY(formScreen);
    // The form may not exist yet when its screen opens, so it is awaited before its pointer is
    // kept.
    QTRY_VERIFY(formScreen->form());
    SummarizationForm* form = formScreen->form();
    form->typeField()->comboBox()->setFocus();
    // The typed letters pick the entry by the combo box's keyboard search. The entry reads
    // "Tasks", while the form's value is TASKS.
    QTest::keyClicks(form->typeField()->comboBox(), QStringLiteral("Tasks"));
    QCOMPARE(form->summarizationType(), QStringLiteral("TASKS"));
    // Qt joins keys typed within this interval into one search text. Waiting 50 ms longer lets
    // "Tasks" lapse before the next letters are typed.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    form->categoryField()->comboBox()->setFocus();
    QTest::keyClicks(form->categoryField()->comboBox(), QStringLiteral("Data And"));
    QCOMPARE(form->categoryField()->text(), QStringLiteral("Data And AI"));
    QTest::mouseClick(form->intervalField()->lineEdit(), Qt::LeftButton);
    ui::DateRangePickerDialog* picker = form->intervalPicker();
    QVERIFY(picker);
    const QDate today = QDate::fromString(dateUTCToCalendarString(now), Qt::ISODate);
    // The first call sets the start of the range and the second its end; each returns whether the
    // picker took the day.
    QVERIFY(picker->chooseDate(today.addDays(-1)));
    QVERIFY(picker->chooseDate(today));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    const QString first = today.addDays(-1).toString(Qt::ISODate), last = today.toString(Qt::ISODate);
    QCOMPARE(form->intervalField()->text(), first + " - " + last);

    QTest::mouseClick(formScreen->requestButton(), Qt::LeftButton);
    // The form was the second page, so a single page left means that it closed itself.
    QTRY_COMPARE_WITH_TIMEOUT(window_->count(), 1, kTimeoutMs);
    // Started as soon as the form is seen closed, so that the time measured here and the timer's
    // remaining time below count from nearly the same moment.
    QElapsedTimer shown;
    shown.start();
    auto* bar = ui::MessageBarManager::find(window_.get());
    QVERIFY(bar && bar->isShowing());
    QCOMPARE(bar->text(), QStringLiteral("Summary request has been sent successfully!"));
    // The message's own 4 s timer, found running: what is left of it is how long it must still stay (the
    // test saw the form close some milliseconds after the message appeared).
    QCOMPARE(bar->timer().interval(), 4000);
    const int remaining = bar->timer().remainingTime();
    QVERIFY(remaining > 0);
    // Stays at -1 until the message's timer fires, then holds the milliseconds since the form was
    // seen closed.
    qint64 expiredAfter = -1;
    connect(&bar->timer(), &QTimer::timeout, this, [&] { expiredAfter = shown.elapsed(); });
    QCOMPARE(recorder_->requestBodies.size(), 1);
    // Comparing the whole text also fixes the order of the keys and rules out extra ones. The
    // expected time zone is read from TZ, so the test has to run with that variable set to the
    // zone the client sends.
    QCOMPARE(QString::fromStdString(recorder_->requestBodies[0].dump()),
             QStringLiteral(R"({"dateInterval":{"startDate":"%1","endDate":"%2"},"categories":["DATA_AI"],)"
                            R"("summarizationType":"TASKS","timeZone":"%3"})")
                 .arg(first, last, qEnvironmentVariable("TZ")));

    // Being written at once, then done without a click.
    QTRY_VERIFY_WITH_TIMEOUT(newestCard() && newestCard()->isBeingWritten(), kTimeoutMs);
    QVERIFY(newestCard()->bodyText().contains(QStringLiteral("being written")));
    // A held request shows that the server's job has asked for the text; before that there is
    // nothing to answer.
    QTRY_COMPARE_WITH_TIMEOUT(chat_.heldCount(), 1, kTimeoutMs);
    // The smallest answer in the chat completion format: one choice whose message holds the text.
    // Each pair of double braces makes an object with one key.
    const Json answer{
        {"choices", Json::array({Json{{"message", Json{{"content", kWritten.toStdString()}}}}})}};
    QVERIFY(chat_.answerHeld(FakeResponse::json(200, QByteArray::fromStdString(answer.dump()))));
    QTRY_VERIFY_WITH_TIMEOUT(newestCard() && !newestCard()->isBeingWritten(), kTimeoutMs);
    // Still one card: the finished summary takes the place of the unfinished one and does not join
    // it.
    QCOMPARE(page()->cards().size(), 1);
    QCOMPARE(newestCard()->bodyText(), kWritten);
    // The card joins the two days with a bare hyphen, while the form's field puts spaces around
    // it.
    QCOMPARE(newestCard()->dateText(), QStringLiteral("📅 %1-%2").arg(first, last));
    QTRY_VERIFY_WITH_TIMEOUT(expiredAfter >= 0, kTimeoutMs);
    // The 50 ms allow for the two clocks being read one after the other. With 3990 ms remaining, a
    // message that goes after 3940 ms or later passes.
    QVERIFY2(expiredAfter >= remaining - 50,
             qPrintable(QStringLiteral("%1 of %2").arg(expiredAfter).arg(remaining)));
    QVERIFY(!bar->isShowing());

    // In full: title, Markdown, the two cited highlights, the date line.
    const Summary written = newestCard()->summary();
    QTest::mouseClick(newestCard()->viewButton(), Qt::LeftButton);
    // The index is the page's place in the stack, so 1 is the page just opened over the layout.
    QCOMPARE(window_->transition(1), ui::NavigationStack::Transition::Scale);
    SummaryDetailView* detail = nullptr;
    // The view is searched for again on each try, and the assignment inside the condition keeps
    // the one found for the checks below.
    QTRY_VERIFY_WITH_TIMEOUT((detail = window_->currentPage()->findChild<SummaryDetailView*>()) &&
                                 detail->stateView()->state() == ui::StateView::State::Content,
                             kTimeoutMs);
    QCOMPARE(detail->titleLabel()->text(), sanitizeTextToSingleLine(written.summaryTitle));
    // Without this check, two empty titles would pass the comparison above.
    QVERIFY(!detail->titleLabel()->text().isEmpty());
    QCOMPARE(detail->textView()->markdown(), kWritten);
    // The Markdown source alone would match even if nothing were rendered; the plain text shows
    // that the words reached the document.
    QVERIFY(detail->textView()->toPlainText().contains(QStringLiteral("Retrain the ranking model")));
    QCOMPARE(detail->dateLabel()->text(), QStringLiteral("📅 %1-%2").arg(first, last));
    // One row for each of the two highlights inserted at the start.
    QCOMPARE(detail->highlightRows().size(), 2);
    QVERIFY(detail->highlightsBlock()->isVisible());
    // 599 and 600 lie on either side of the limit. The waits are needed because the layout follows
    // a resize only once its events are handled.
    window_->resize(599, 800);
    QTRY_VERIFY(!detail->highlightsBlock()->isVisible());
    window_->resize(600, 800);
    QTRY_VERIFY(detail->highlightsBlock()->isVisible());

    ui::IconTextRow* row = detail->highlightRows()[0];
    QTest::mouseClick(row, Qt::LeftButton);
    QCOMPARE(window_->count(), 3);
    QCOMPARE(window_->transition(2), ui::NavigationStack::Transition::Slide);
    auto* highlight = qobject_cast<HighlightDetailScreen*>(window_->currentPage());
    QVERIFY(highlight);
    // The rows must keep the order of the summary's highlight list: the first row opens the first
    // id.
    QCOMPARE(highlight->highlightId(), written.highlightIds[0].id);
    auto* highlightView = highlight->findChild<HighlightDetailView*>();
    QTRY_VERIFY_WITH_TIMEOUT(highlightView && highlightView->highlight(), kTimeoutMs);
    // Wrapping the content gives both sides the type QCOMPARE needs, and a cited highlight without
    // content fails instead of passing as an empty text.
    QCOMPARE(std::optional<QString>(highlightView->highlight()->content), written.highlightIds[0].content);
}

QTEST_MAIN(TestSummariesE2e)
#include "tst_summaries_e2e.moc"
