// Home against fake services: the category counts and today's highlights, what reloads them, an edit
// shown in place, which of overlapping answers wins, and the signed-out case.
#include "core/helper_date.h"
#include "fake_backend.h"
#include "screens/highlights/highlight_card.h"
#include "screens/home/daily_review_card.h"
#include "screens/home/empty_highlights_container.h"
#include "screens/home/home_view.h"
#include "screens/review/review_screen.h"
#include "stdout_capture.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTest>

namespace {

// Only id and content differ between the highlights made here; the fixed time, category and flags
// keep the cards otherwise alike.
Highlight highlight(const QString& id, const QString& content) {
    return Highlight(id, content, DateTime::utc(2026, 12, 15, 11, 0, 0), std::nullopt, std::nullopt,
                     QStringList{"PRODUCTIVITY"}, {}, true, true);
}

// Bundles the fake services with a shown view. The view is deleted in the destructor's body, which
// runs before the members are destroyed, so the services outlive it.
struct Home {
    FakeScreenContext fake;
    HomeView* view = nullptr;

    explicit Home(bool signedIn = true) {
        // Must come before the view is built, so that the view never sees a token in the
        // signed-out case.
        if (!signedIn) {
            fake.token.reset();
        }
        view = new HomeView(fake);
        view->resize(1000, 700);
        view->show();
    }
    // Deleting null does nothing, which lets a test delete the view early as long as it then sets
    // `view` to null.
    ~Home() { delete view; }
    QStringList counts() const {
        QStringList texts;
        for (const ui::TextLabel* label : view->countLabels()) {
            texts << label->text();
        }
        return texts;
    }
    // Narrowed to int because `QCOMPARE` wants both sides of the same type and the tests compare
    // with int literals and columns.
    int loads(const QString& operation) const { return int(fake.rest.callsOf(operation).size()); }
};

const QStringList kZeros{"0 highlights", "0 highlights", "0 highlights", "0 highlights"};

} // namespace

// Tests wait with `QTRY_` macros for things that must happen, and for a fixed time where nothing
// may happen, since an absence can't be polled for.
class TestHomeView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    // Zeros are checked twice, before the request is awaited and again while it is unanswered, so
    // sending the request must not blank or change the labels.
    void countsAreZeroUntilTheFirstAnswer() {
        Home home;
        QCOMPARE(home.counts(), kZeros);
        QTRY_COMPARE(home.loads("getHighlightTotals"), 1);
        QCOMPARE(home.counts(), kZeros);
        // The total is not shown: it may differ from the sum of the groups.
        home.fake.rest.totals.last().resolve(HighlightTotals(14, 31, 1, 6, 99));
        // The groups add up to 14 + 31 + 1 + 6 = 52 while the total is 99, and neither number may
        // appear among the labels. The wording does not change for a single highlight: 1 gives "1
        // highlights".
        QTRY_COMPARE(home.counts(),
                     (QStringList{"14 highlights", "31 highlights", "1 highlights", "6 highlights"}));
        QCOMPARE(home.view->entries().first().title, QStringLiteral("Productivity"));
    }

    void recentHighlights_data() {
        QTest::addColumn<int>("answer"); // 0 list of two, 1 empty list, 2 failure
        QTest::addColumn<int>("cards");
        // The state travels as an int, so the enum needs no metatype declaration in this test.
        QTest::addColumn<int>("state");
        QTest::newRow("two highlights") << 0 << 2 << int(ui::StateView::State::Content);
        QTest::newRow("empty day") << 1 << 0 << int(ui::StateView::State::Empty);
        QTest::newRow("failure looks like an empty day") << 2 << 0 << int(ui::StateView::State::Empty);
    }

    void recentHighlights() {
        QFETCH(int, answer);
        QFETCH(int, cards);
        QFETCH(int, state);
        Home home;
        QCOMPARE(home.view->recentView()->state(), ui::StateView::State::Loading);
        QTRY_COMPARE(home.loads("fetchHighlights"), 1);
        // Today in local time, from the context's clock.
        QCOMPARE(home.fake.rest.callsOf("fetchHighlights").first().arguments,
                 QStringList{dateUTCToCalendarString(home.fake.clock.now().toLocal())});
        // Sending the request does not end the loading state; only an answer or a failure may.
        QCOMPARE(home.view->recentView()->state(), ui::StateView::State::Loading);
        // Taking the pending request out once lets each branch below settle the same one.
        Pending<QList<Highlight>> pending = home.fake.rest.highlightLists.last();
        if (answer == 0) {
            pending.resolve({highlight("a", "First"), highlight("b", "Second")});
        } else if (answer == 1) {
            pending.resolve({});
        } else {
            pending.reject(RestError::sending(QNetworkReply::ConnectionRefusedError, {}));
        }
        QTRY_COMPARE(int(home.view->recentView()->state()), state);
        QCOMPARE(home.view->cards().size(), cards);
        if (state == int(ui::StateView::State::Empty)) {
            // The failure row comes through here too, so a refused load must show the same empty
            // container as a day without highlights.
            QVERIFY(home.view->findChild<EmptyHighlightsContainer*>()->isVisible());
        }
    }

    // The expected count includes the first load: 2 means one reload, 1 means the event was
    // ignored.
    void reloadsOnItsTabAndOnChanges_data() {
        QTest::addColumn<int>("event"); // 0 Home selected, 1 Library selected, 2 highlights changed
        QTest::addColumn<int>("loads");
        QTest::newRow("Home tab selected") << 0 << 2;
        QTest::newRow("Library tab selected") << 1 << 1;
        QTest::newRow("highlights changed") << 2 << 2;
    }

    void reloadsOnItsTabAndOnChanges() {
        QFETCH(int, event);
        QFETCH(int, loads);
        Home home;
        // The first load has to be out before the event is raised, or the two could not be told
        // apart in the count.
        QTRY_COMPARE(home.loads("getHighlightTotals"), 1);
        if (event == 0) {
            home.fake.refreshWidget.add(QStringLiteral("SmartHighlightScreen"));
        } else if (event == 1) {
            home.fake.refreshWidget.add(QStringLiteral("LibraryHighlightsScreen"));
        } else {
            home.fake.highlightUpdate.add();
        }
        // A fixed wait, because the Library row expects no further request and polling for a count
        // of 1 would succeed at once.
        QTest::qWait(20);
        QCOMPARE(home.loads("getHighlightTotals"), loads);
        // The three requests belong to one load, so a reload has to repeat all of them, not just
        // the totals.
        QCOMPARE(home.loads("fetchHighlights"), loads);
        QCOMPARE(home.loads("fetchReview"), loads);
    }

    // An edited highlight changes its own card; nothing loads again and the other card stays.
    void editChangesItsCardInPlace() {
        Home home;
        QTRY_COMPARE(home.loads("fetchHighlights"), 1);
        home.fake.rest.highlightLists.last().resolve({highlight("a", "First"), highlight("b", "Second")});
        QTRY_COMPARE(home.view->cards().size(), 2);
        // Kept to compare by address later: a rebuilt list would show the same text in a different
        // card object.
        HighlightCard* first = home.view->cards()[0];
        // Matched by id: "b" is the second card, so the card at index 1 changes and the one at
        // index 0 must not.
        home.fake.highlightChanged.add(highlight("b", "Second, edited"));
        QTRY_COMPARE(home.view->cards()[1]->contentText(), QStringLiteral("Second, edited"));
        QCOMPARE(home.view->cards()[0], first);
        QCOMPARE(home.loads("fetchHighlights"), 1);
        QCOMPARE(home.loads("getHighlightTotals"), 1);
    }

    // Leaves the first load open, starts a second and answers them in reverse order. Index 0 in
    // the fake's lists is the older load and index 1 the newer.
    void theLoadStartedLastWins() {
        Home home;
        QTRY_COMPARE(home.loads("getHighlightTotals"), 1);
        home.view->refresh();
        // Checked without waiting, so `refresh` has to send its requests before it returns.
        QCOMPARE(home.loads("getHighlightTotals"), 2);
        home.fake.rest.totals[1].resolve(HighlightTotals(2, 2, 2, 2, 8));
        home.fake.rest.highlightLists[1].resolve({highlight("new", "Newer")});
        QTRY_COMPARE(home.view->cards().size(), 1);
        // The older answers arrive late and are dropped.
        home.fake.rest.totals[0].resolve(HighlightTotals(1, 1, 1, 1, 4));
        home.fake.rest.highlightLists[0].resolve({highlight("x", "Old"), highlight("y", "Old")});
        // Gives the late answers time to do harm. Had they been accepted, the first count would
        // read "1 highlights" and there would be two cards instead of one.
        QTest::qWait(20);
        QCOMPARE(home.counts().first(), QStringLiteral("2 highlights"));
        QCOMPARE(home.view->cards().size(), 1);
        QCOMPARE(home.view->cards().first()->highlight().content, QStringLiteral("Newer"));
    }

    // The review card's sentence and button for each kind of day, in the user's zone.
    void reviewCard_data() {
        QTest::addColumn<QStringList>("highlights"); // the day's review; "fail" for a refused load
        QTest::addColumn<QStringList>("done");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button"); // empty: no button
        QTest::newRow("nothing answered")
            << QStringList{"a", "b", "c"} << QStringList{} << "3 of 3 left today"
            << "Start review";
        // Two of the five ids are done, so 5 - 2 = 3 are left, and having begun changes the button
        // from "Start review" to "Continue review".
        QTest::newRow("some answered")
            << QStringList{"a", "b", "c", "d", "e"} << QStringList{"b", "d"} << "3 of 5 left today"
            << "Continue review";
        // The done ids come in another order than the highlights, so the card can't rely on the
        // two lists lining up.
        QTest::newRow("all answered")
            << QStringList{"a", "b"} << QStringList{"b", "a"} << "You're done for today."
            << "";
        // An empty review also has nothing left to answer, yet it must not read as done for today;
        // the card has to tell the two cases apart.
        QTest::newRow("no highlight from an earlier day")
            << QStringList{} << QStringList{}
            << "Your Daily Review starts once you have a highlight from an earlier day."
            << "";
        QTest::newRow("refused") << QStringList{"fail"} << QStringList{}
                                 << "Today's review could not be loaded."
                                 << "Retry";
    }

    void reviewCard() {
        QFETCH(QStringList, highlights);
        QFETCH(QStringList, done);
        QFETCH(QString, status);
        QFETCH(QString, button);
        Home home;
        QTRY_COMPARE(home.loads("fetchReview"), 1);
        // The request carries the zone's name, so the server can tell where the user's day begins
        // and ends.
        QCOMPARE(home.fake.rest.callsOf("fetchReview").first().arguments, QStringList{"Europe/Berlin"});
        // "fail" is a marker for this test and not an id: it rejects the request instead of
        // building a review.
        if (highlights == QStringList{"fail"}) {
            home.fake.rest.reviews.last().reject(RestError{});
        } else {
            DailyReview review;
            for (const QString& id : highlights) {
                review.highlights << highlight(id, "Passage " + id);
            }
            review.done = done;
            home.fake.rest.reviews.last().resolve(review);
        }
        DailyReviewCard* card = home.view->reviewCard();
        QTRY_COMPARE(card->statusLabel()->text(), status);
        // `isVisibleTo` asks whether the button would show if the card did, so the result does not
        // depend on the card's own ancestors being visible.
        QCOMPARE(card->button()->isVisibleTo(card), !button.isEmpty());
        if (button.isEmpty()) {
            return;
        }
        QCOMPARE(card->button()->text(), button);
        QCOMPARE(card->button()->accessibleName(), button);
        if (button == "Retry") {
            // The click must send the second request directly; the count is read without waiting.
            card->button()->click();
            QCOMPARE(home.loads("fetchReview"), 2);
        }
    }

    // The button opens the review over the window; closing it loads the card again.
    void reviewScreenOpensAndItsCloseReloads() {
        FakeScreenContext fake;
        fake.identity.signInAs(identity::User{});
        // Declared after the fake context, so the window goes first and its pages don't outlive
        // the services they use.
        ui::NavigationStack window;
        auto* view = new HomeView(fake);
        window.push(view, ui::NavigationStack::Transition::None);
        window.resize(1000, 700);
        window.show();
        QTRY_COMPARE(fake.rest.callsOf("fetchReview").size(), 1);
        DailyReview review;
        review.highlights << highlight("a", "Passage");
        fake.rest.reviews.last().resolve(review);
        QTRY_VERIFY(view->reviewCard()->button()->isVisibleTo(view));
        view->reviewCard()->button()->click();
        auto* screen = qobject_cast<ReviewScreen*>(window.currentPage());
        QVERIFY(screen);
        QCOMPARE(fake.rest.callsOf("fetchReview").size(), 2); // the screen's own
        navigation::closeScreen(screen);
        // Waits for the home view to be the current page again before looking for the reload that
        // its return causes.
        QTRY_COMPARE(window.currentPage(), view);
        QTRY_COMPARE(fake.rest.callsOf("fetchReview").size(), 3);
    }

    void signedOutRequestsNothing() {
        QByteArray printed;
        {
            // Created before the view, so a message printed during construction is captured too;
            // being declared first, it also outlives the view.
            StdoutCapture capture;
            Home home(false);
            QTest::qWait(50);
            // Signed out, the list does not turn empty at once: it must still be loading after 50
            // ms and become empty only later, within the time the next line polls.
            QCOMPARE(home.view->recentView()->state(), ui::StateView::State::Loading);
            QTRY_COMPARE(home.view->recentView()->state(), ui::StateView::State::Empty);
            QVERIFY(home.fake.rest.calls.isEmpty());
            QCOMPARE(home.counts(), kZeros);
            QVERIFY(!home.view->reviewCard()->isVisibleTo(home.view));
            // Copied to the outer string while the capture still exists, because the check follows
            // after the block has ended.
            printed = capture.text();
        }
        QVERIFY(printed.contains("❌ User not logged in!"));
    }

    void removedViewHearsNothing() {
        // On the heap so that the view can be deleted in mid-test while the services it listened
        // to live on.
        auto* home = new Home;
        QTRY_COMPARE(home->loads("getHighlightTotals"), 1);
        FakeScreenContext& fake = home->fake;
        delete home->view;
        // Keeps the destructor of `Home` from deleting the view a second time.
        home->view = nullptr;
        // Both events make a living view reload; after its deletion they must reach no callback,
        // since one would act on a destroyed object.
        fake.highlightUpdate.add();
        fake.refreshWidget.add(QStringLiteral("SmartHighlightScreen"));
        QTest::qWait(20);
        // Three is the first load alone: one request each for the totals, today's highlights and
        // the review.
        QCOMPARE(fake.rest.calls.size(), 3);
        delete home;
    }
};

QTEST_MAIN(TestHomeView)
#include "tst_home_view.moc"
