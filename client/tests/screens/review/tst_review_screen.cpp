// The review screen against the fake services, driven by its keys: what it shows of each highlight, that
// Space goes on even with a button focused, and how a refused answer, the end and the way back look.
#include "fake_backend.h"
#include "screens/review/review_screen.h"
#include "ui/button.h"
#include "ui/message_bar.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_label.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace {

// Two days before the date that review() gives, 15 December, which is where the "2 days ago" on
// the age label comes from.
const DateTime kCreated = DateTime::utc(2026, 12, 13, 12, 0, 0);

// The id is worked into both texts, so "a" gives "Passage a" and "Book a", and a label alone tells
// which highlight is on screen.
Highlight highlight(const QString& id, std::optional<QString> comment = {}, QStringList tags = {}) {
    return Highlight(id, "Passage " + id, kCreated, QStringLiteral("Book ") + id, std::move(comment),
                     std::nullopt, std::move(tags), true, true);
}

// Only "a" has a comment and tags, so moving on to "b" also shows what happens to a label with
// nothing to say. The favourite is set by index, so "b" must stay second. Answered ids go into
// done while both highlights stay in the list.
DailyReview review(QStringList done, bool bFavourite = false) {
    DailyReview r;
    r.date = QStringLiteral("2026-12-15");
    r.highlights = {highlight("a", QStringLiteral("Mine"), {"x", "y"}), highlight("b")};
    r.highlights[1].favourite = bFavourite;
    r.done = std::move(done);
    return r;
}

// Joins the first two arguments of each call, in the order sent, giving entries such as "b soon".
QStringList answersSent(const FakeScreenContext& fake) {
    QStringList sent;
    for (const FakeCall& call : fake.rest.callsOf("answerReview")) {
        sent << call.arguments.mid(0, 2).join(u' ');
    }
    return sent;
}

} // namespace

class TestReviewScreen : public QObject {
    Q_OBJECT
private slots:
    void keysThroughTheDay();
    void emptyAndFailedLoad();
};

// One continuous day: each step starts from the state the previous one left. The fake replies only
// when told to, so each key that sends something must come before the resolve or reject on
// reviews.last().
void TestReviewScreen::keysThroughTheDay() {
    FakeScreenContext fake;
    fake.identity.signInAs(identity::User{});
    ui::NavigationStack window;
    // The page beneath the review, so that leaving it has somewhere to lead.
    auto* home = new QWidget;
    window.push(home, ui::NavigationStack::Transition::None);
    auto* screen = new ReviewScreen(fake);
    window.push(screen, ui::NavigationStack::Transition::None);
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ReviewView* view = screen->view();
    QVERIFY(view);
    QCOMPARE(fake.rest.callsOf("fetchReview").size(), 1);
    fake.rest.reviews.last().resolve(review({}));
    QTRY_COMPARE(view->stateView()->state(), ui::StateView::State::Content);

    QCOMPARE(view->progressLabel()->text(), QStringLiteral("1 of 2"));
    QCOMPARE(view->contentLabel()->text(), QStringLiteral("Passage a"));
    QCOMPARE(view->sourceLabel()->text(), QStringLiteral("Book a"));
    QCOMPARE(view->commentLabel()->text(), QStringLiteral("Mine"));
    QCOMPARE(view->tagsLabel()->text(), QStringLiteral("x, y"));
    QCOMPARE(view->ageLabel()->text(), QStringLiteral("2 days ago"));
    for (const auto& [command, name] :
         {std::pair{ReviewCommand::Soon, "Soon"}, std::pair{ReviewCommand::Later, "Later"},
          std::pair{ReviewCommand::Eventually, "Eventually"}, std::pair{ReviewCommand::Discard, "Discard"},
          std::pair{ReviewCommand::ToggleFavourite, "Favourite"}, std::pair{ReviewCommand::Next, "Next"}}) {
        QCOMPARE(view->button(command)->accessibleName(), QString::fromLatin1(name));
    }

    // Space goes on without answering, even while an answer's button has the focus.
    view->button(ReviewCommand::Soon)->setFocus();
    // Sent to the focused button itself, because Qt's buttons normally take Space as a click,
    // which here would answer Soon.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(view->contentLabel()->text(), QStringLiteral("Passage b"));
    QCOMPARE(view->progressLabel()->text(), QStringLiteral("2 of 2"));
    QVERIFY(!view->commentLabel()->isVisibleTo(view));
    QVERIFY(answersSent(fake).isEmpty());

    // F marks it and stays; the button then offers the undo, and the lists hear of the mark.
    QList<Highlight> published;
    // The callback writes to published, which is declared first and so outlives the subscription.
    Subscription subscription = fake.highlightChanged.subscribe([&](const Highlight& h) { published << h; });
    QTest::keyClick(view, Qt::Key_F);
    // The reply carries the whole review again: "b" is now marked but still not in done, so it
    // stays on screen.
    fake.rest.reviews.last().resolve(review({}, true));
    QTRY_COMPARE(view->button(ReviewCommand::ToggleFavourite)->text(), QStringLiteral("Unfavourite"));
    QTRY_COMPARE(published.size(), 1);
    QCOMPARE(published.first().id, std::optional<QString>("b"));
    QVERIFY(published.first().favourite);
    QCOMPARE(view->button(ReviewCommand::ToggleFavourite)->accessibleName(), QStringLiteral("Unfavourite"));
    QCOMPARE(view->contentLabel()->text(), QStringLiteral("Passage b"));

    // A refused answer is said on the message bar and under the buttons; the same key sends it again.
    QTest::keyClick(view, Qt::Key_1);
    QTest::keyClick(view, Qt::Key_2); // ignored while the answer is under way
    // This kind of error leads to the connection wording expected on the bar.
    RestError refused;
    refused.kind = RestError::Kind::Sending;
    fake.rest.reviews.last().reject(refused);
    auto* bar = ui::MessageBarManager::find(&window);
    QTRY_VERIFY(bar && bar->isShowing());
    QCOMPARE(bar->text(), QStringLiteral("Cannot reach the Lumiquill server. Check your connection and "
                                         "try again."));
    QVERIFY(view->failureLabel()->isVisibleTo(view));
    QCOMPARE(view->contentLabel()->text(), QStringLiteral("Passage b"));
    QTest::keyClick(view->button(ReviewCommand::Soon), Qt::Key_1);
    // With "b" done, the review comes back to "a", which Space had passed over without an answer.
    fake.rest.reviews.last().resolve(review({"b"}, true));
    QTRY_COMPARE(view->contentLabel()->text(), QStringLiteral("Passage a"));
    QVERIFY(!view->failureLabel()->isVisibleTo(view));

    // The last answer ends the day; the button there leads back.
    QTest::keyClick(view, Qt::Key_D);
    // Both ids are now in done, so no highlight is left to show and the done page takes over.
    fake.rest.reviews.last().resolve(review({"b", "a"}, true));
    QTRY_VERIFY(view->donePage()->isVisibleTo(view));
    QVERIFY(!view->highlightPage()->isVisibleTo(view));
    QCOMPARE(view->doneLabel()->text(), QStringLiteral("You're done for today."));
    // F, the refused 1, its repeat and D make the four entries; Space and the ignored 2 left none.
    QCOMPARE(answersSent(fake), (QStringList{"b favourite", "b soon", "b soon", "a discard"}));
    // Becomes null once the screen is destroyed, which a raw pointer could not show. After the way
    // back, neither screen nor view may be used.
    QPointer<ReviewScreen> guard(screen);
    QTest::keyClick(view->backButton(), Qt::Key_Space);
    QTRY_COMPARE(window.currentPage(), home);
    QTRY_VERIFY(!guard);
}

// The fetch is already pending once the screen is constructed, with no window shown, so it can be
// rejected at once.
void TestReviewScreen::emptyAndFailedLoad() {
    FakeScreenContext fake;
    fake.identity.signInAs(identity::User{});
    ReviewScreen screen(fake);
    ReviewView* view = screen.view();
    fake.rest.reviews.last().reject(RestError{});
    QTRY_COMPARE(view->stateView()->state(), ui::StateView::State::Error);
    QCOMPARE(view->stateView()->errorText(), QStringLiteral("Failed to load the review."));
    view->stateView()->retryButton()->click();
    QCOMPARE(fake.rest.callsOf("fetchReview").size(), 2);
    // No highlights at all gives the empty state with its own text, unlike a day whose highlights
    // are all answered.
    fake.rest.reviews.last().resolve(DailyReview{QStringLiteral("2026-12-15"), {}, {}});
    QTRY_COMPARE(view->stateView()->state(), ui::StateView::State::Empty);
    QCOMPARE(view->stateView()->emptyText(),
             QStringLiteral("Your Daily Review starts once you have a highlight from an earlier day."));
}

QTEST_MAIN(TestReviewScreen)
#include "tst_review_screen.moc"
