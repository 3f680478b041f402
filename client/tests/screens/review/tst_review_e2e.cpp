// The Daily Review on the real main window against lumiquill-server and its identity stand-in, driven by
// the keys alone: Home's card, the review screen opened from it, each answer reaching the server, the
// favourite mark kept there, the done state and the way back to a card that says so.
#include "await_pending.h"
#include "main_window_harness.h"
#include "screens/home/daily_review_card.h"
#include "screens/home/home.h"
#include "screens/home/home_view.h"
#include "screens/review/review_screen.h"
#include "service/highlight_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_label.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr int kTimeoutMs = 30000; // Argon2id hashing is slow under sanitizers
constexpr int kHomeTab = 0;
constexpr qint64 kDayMicroseconds = 86'400'000'000;

void press(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key);
}

} // namespace

class TestReviewE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aDayReviewedWithTheKeys();

private:
    TestServer server_;
    std::unique_ptr<identity::IdentityClient> client_;
};

void TestReviewE2e::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    ui::Animations::setEnabled(false);
    LUMIQUILL_START_TEST_SERVER(server_);
    server_.useAsBackend();
    client_ = server_.signUpNewUser(QStringLiteral("review"), kTimeoutMs);
    QVERIFY(client_);
}

void TestReviewE2e::aDayReviewedWithTheKeys() {
    MainWindowHarness window(*client_, kHomeTab);
    Backend& backend = window.screens.context().backend;
    // Three highlights from three days ago: the review takes highlights from before today only.
    const DateTime earlier =
        DateTime::fromMicrosecondsSinceEpoch((DateTime::now() - DateTime()) - 3 * kDayMicroseconds, true);
    for (const QString& text : {QStringLiteral("First passage"), QStringLiteral("Second passage"),
                                QStringLiteral("Third passage")}) {
        const Highlight highlight(std::nullopt, text, earlier, QStringLiteral("Review e2e"), std::nullopt,
                                  std::nullopt, {QStringLiteral("e2e")}, false, false);
        QCOMPARE(
            awaitPending(backend.insertHighlight(insertHighlightBody(highlight)), kTimeoutMs).errorText(),
            QString());
    }

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
    QTRY_VERIFY(window.tabPage<SmartHighlightScreen>(kHomeTab));
    DailyReviewCard* card = window.tabPage<SmartHighlightScreen>(kHomeTab)->homeView()->reviewCard();
    QTRY_COMPARE_WITH_TIMEOUT(card->statusLabel()->text(), QStringLiteral("3 of 3 left today"), kTimeoutMs);
    QCOMPARE(card->button()->text(), QStringLiteral("Start review"));

    card->button()->setFocus();
    press(Qt::Key_Space);
    ReviewScreen* screen = nullptr;
    QTRY_VERIFY((screen = qobject_cast<ReviewScreen*>(window.top()->currentPage())));
    QTRY_VERIFY(screen->view());
    ReviewView* view = screen->view();
    QTRY_COMPARE_WITH_TIMEOUT(view->progressLabel()->text(), QStringLiteral("1 of 3"), kTimeoutMs);
    const QString first = view->contentLabel()->text();
    QCOMPARE(view->sourceLabel()->text(), QStringLiteral("Review e2e"));
    QCOMPARE(view->tagsLabel()->text(), QStringLiteral("e2e"));
    QCOMPARE(view->ageLabel()->text(), QStringLiteral("3 days ago"));

    // Favourite stays on the highlight and the server keeps the mark.
    press(Qt::Key_F);
    QTRY_COMPARE_WITH_TIMEOUT(view->button(ReviewCommand::ToggleFavourite)->text(),
                              QStringLiteral("Unfavourite"), kTimeoutMs);
    QCOMPARE(view->contentLabel()->text(), first);
    const std::optional<Highlight> favourite = view->session().current();
    QVERIFY(favourite);

    // The marked one still takes its answer (3) and the review moves on; Right goes on without answering;
    // 1 answers the third, and the second, passed over, comes round again for D.
    press(Qt::Key_3);
    QTRY_COMPARE_WITH_TIMEOUT(view->progressLabel()->text(), QStringLiteral("2 of 3"), kTimeoutMs);
    const QString second = view->contentLabel()->text();
    press(Qt::Key_Right);
    QCOMPARE(view->progressLabel()->text(), QStringLiteral("3 of 3"));
    press(Qt::Key_1);
    QTRY_COMPARE_WITH_TIMEOUT(view->progressLabel()->text(), QStringLiteral("2 of 3"), kTimeoutMs);
    QCOMPARE(view->contentLabel()->text(), second);
    press(Qt::Key_D);
    QTRY_VERIFY_WITH_TIMEOUT(view->donePage()->isVisible(), kTimeoutMs);
    QCOMPARE(view->doneLabel()->text(), QStringLiteral("You're done for today."));

    // The server holds the day as answered, in answer order, and the mark on the first highlight.
    const auto day = awaitPending(backend.fetchReview(window.screens.context().timeZone.id()), kTimeoutMs);
    QCOMPARE(day.errorText(), QString());
    QCOMPARE(day.value->done.size(), 3);
    QCOMPARE(day.value->done.first(), *favourite->id);
    const auto stored = awaitPending(backend.fetchHighlight(*favourite->id), kTimeoutMs);
    QCOMPARE(stored.errorText(), QString());
    QVERIFY(stored.value->favourite);

    // The way back: the done state's button has the focus; Home's card then says the day is done.
    QCOMPARE(QApplication::focusWidget(), view->backButton());
    press(Qt::Key_Space);
    QTRY_COMPARE(window.top()->currentPage(), window.layout());
    QTRY_COMPARE_WITH_TIMEOUT(card->statusLabel()->text(), QStringLiteral("You're done for today."),
                              kTimeoutMs);
    QVERIFY(!card->button()->isVisibleTo(card));
}

QTEST_MAIN(TestReviewE2e)
#include "tst_review_e2e.moc"
