// The sign-in gate and the main layout without a signed-in user: the paywall dialog's two ways out, the
// tab bar's refresh events, the signed-out user menu, the avatar and the user menu's session choice.
#include "app/tab_frame.h"
#include "core/app_events.h"
#include "screen_test_context.h"
#include "screens/session/app_auth.h"
#include "screens/session/clerk_avatar.h"
#include "screens/session/login_screen.h"
#include "screens/session/sign_in_paywall.h"
#include "screens/session/sign_in_view.h"
#include "screens/session/tab_app_bar.h"
#include "screens/session/user_nav_menu_item.h"
#include "screens/support/support_screens.h"
#include "screens/tab_screens.h"
#include "ui/alert_dialog.h"
#include "ui/animation.h"
#include "ui/bottom_nav_bar.h"
#include "ui/button.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/theme.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using user_nav_detail::LoggedInNavMenu;

namespace {

// Signed out for the whole test.
ScreenContext& context() {
    // Built on the first call, which comes from initTestCase() once QTEST_MAIN has created the
    // application, and then shared by all tests in the run.
    static ScreenTestContext signedOut;
    return signedOut;
}

// The main window's shape: a top-level stack whose first page is a Layout.
struct Window {
    std::unique_ptr<ui::NavigationStack> stack = std::make_unique<ui::NavigationStack>();
    // Not deleted by this struct: the constructor hands the layout to the stack as its first page.
    Layout* layout = new Layout(context());

    Window() {
        // Pushed without a transition and before show(), so the window appears with the layout
        // already as its page and the item positions used for clicks belong to the final 1280x800
        // size.
        stack->push(layout, ui::NavigationStack::Transition::None);
        stack->resize(1280, 800);
        stack->show();
    }
    QWidget* top() const { return stack->currentPage(); }
};

// An empty user id leaves `user` unset instead of storing a user with an empty id, so idsOf() can
// tell the two cases apart: "a" without a user, "a:u1" with one.
identity::Session session(const QString& id, const QString& userId = QString()) {
    identity::Session s;
    s.id = id;
    s.status = identity::SessionStatus::Active;
    if (!userId.isEmpty()) {
        s.user = identity::User{};
        s.user->id = userId;
    }
    return s;
}

// The widget's own drawing on a transparent image (grab() would paint the window background first).
QImage drawn(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A QImage made from a size holds uninitialised pixels; without this fill the alpha checks at
    // the corners would read leftovers instead of "nothing drawn here".
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Turns sessions back into the "id:userId" form of the test rows. The list order is kept, so
// comparing the result also checks where each session ended up.
QStringList idsOf(const QList<identity::Session>& sessions) {
    QStringList ids;
    for (const auto& s : sessions)
        ids << s.id + (s.user ? QStringLiteral(":") + s.user->id : QString());
    return ids;
}

} // namespace

// Qt Test runs the slots in the order declared here and repeats a test for each row of its _data()
// slot. The selected tab lives in the shared tabController(), so it carries over from one row or
// test to the next.
class TestSessionViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void paywallDialog_data();
    void paywallDialog();
    void tabSelectionPostsScreenKey_data();
    void tabSelectionPostsScreenKey();
    void signedOutMenuOpensSignInOverWindow();
    void avatar();
    void menuSessionChoice_data();
    void menuSessionChoice();
};

void TestSessionViews::initTestCase() {
    // The tests read the page stack straight after a click, so a page change must not still be
    // animating at that point.
    ui::Animations::setEnabled(false);
    QVERIFY(!context().identity.isSignedIn()); // nobody is signed in here
}

void TestSessionViews::paywallDialog_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("sign in") << "Sign In";
    QTest::newRow("cancel") << "Cancel";
}

void TestSessionViews::paywallDialog() {
    QFETCH(QString, button);
    Window window;
    auto* guarded = new ReportBugScreen(context());
    // The guarded screen goes on the window's stack, above the layout. Once a dialog button is
    // clicked the screen is gone, so `guarded`, `paywall` and `dialog` must not be used after
    // that.
    QVERIFY(navigation::openOverWindow(window.layout, guarded));
    auto* paywall = guarded->findChild<SignInPaywall*>();
    QVERIFY(paywall);

    ui::AlertDialog* dialog = nullptr;
    // The dialog may appear only after some events have run, so the pointer is fetched again on
    // each retry; the assignment inside the condition keeps the last value for the checks below.
    QTRY_VERIFY((dialog = paywall->dialog()) && dialog->isVisible());
    QVERIFY(!paywall->content()); // the guarded content is never built without a session
    QCOMPARE(dialog->title(), QStringLiteral("Not Logged In"));
    QCOMPARE(dialog->content(), QStringLiteral("Please sign in to access here!"));
    QStringList buttons;
    ui::Button* chosen = nullptr;
    for (ui::Button* action : dialog->actions()) {
        buttons << action->text();
        if (action->text() == button)
            chosen = action;
    }
    // Checks number and order of the buttons. As both row captions are in this list, passing it
    // also proves that `chosen` is not null before it is clicked.
    QCOMPARE(buttons, (QStringList{"Sign In", "Cancel"}));

    QTest::mouseClick(chosen, Qt::LeftButton);
    // The guarded screen is gone; one new screen stands over the first one.
    QCOMPARE(window.stack->count(), 2);
    QCOMPARE(window.stack->page(0), window.layout);
    // Both ways out leave two pages, so the count alone cannot tell them apart: signing in puts an
    // AppAuth around a LoginScreen on top, cancelling puts a second Layout there, distinct from
    // the one at the bottom.
    if (button == QLatin1String("Sign In")) {
        auto* scope = qobject_cast<AppAuth*>(window.top());
        QVERIFY(scope && qobject_cast<LoginScreen*>(scope->child()));
    } else {
        QVERIFY(qobject_cast<Layout*>(window.top()));
        QVERIFY(window.top() != window.layout);
    }
}

void TestSessionViews::tabSelectionPostsScreenKey_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::newRow("library") << 1 << "LibraryHighlightsScreen";
    QTest::newRow("summaries") << 2 << "SummarizationScreen";
    QTest::newRow("settings") << 3 << "SettingsScreen";
    // Coming last, this row starts on tab 3, left by the row before, so the click on tab 0 is a
    // real change. It also leaves the shared index at 0 for the tests that follow.
    QTest::newRow("home") << 0 << "SmartHighlightScreen";
}

void TestSessionViews::tabSelectionPostsScreenKey() {
    QFETCH(int, index);
    QFETCH(QString, key);
    QStringList posted;
    // Subscribed before the window is built, so a key posted during construction would show up as
    // well. Declared after the list its callback appends to, it is destroyed before that list.
    const Subscription subscription =
        refreshWidgetController().subscribe([&](const QString& k) { posted << k; });

    Window window;
    ui::BottomNavBar* bar = window.layout->navBar();
    QCOMPARE(bar->count(), 4);
    QCOMPARE(bar->label(2), QStringLiteral("Summaries"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(index).center());
    // Compares the whole list, so one click must post exactly one key; a second or a different key
    // makes the retries run out and the row fail.
    QTRY_COMPARE(posted, QStringList{key});
    QCOMPARE(tabController().index(), index);
    QCOMPARE(window.layout->currentIndex(), index);
    auto* screen = qobject_cast<TabScreen*>(window.layout->tabStack(index)->page(0));
    QVERIFY(screen && screen->isVisible());
    QCOMPARE(screen->screenKey(), key);

    // A layout opened later (after a sign-in or a restart) opens on the same tab.
    Layout later(context());
    // This layout is never shown or clicked and has no link to `window`, so the index it opens on
    // can come only from state the two share.
    QCOMPARE(later.currentIndex(), index);
    QCOMPARE(later.navBar()->currentIndex(), index);
}

void TestSessionViews::signedOutMenuOpensSignInOverWindow() {
    Window window;
    for (int i = 0; i < 4; ++i) {
        auto* screen = qobject_cast<TabScreen*>(window.layout->tabStack(i)->page(0));
        QVERIFY(screen);
        QCOMPARE(screen->appBar()->title(), QStringLiteral("Lumiquill"));
        UserNavMenuItem* menu = screen->appBar()->userMenu();
        QVERIFY(!menu->showsLoggedIn());
        QCOMPARE(menu->loggedOutMenu()->button()->text(), QStringLiteral("Sign in"));
    }
    // Read from the layout instead of assumed to be 0, because a new layout opens on the tab
    // selected last, and that depends on which tests ran before.
    const int current = window.layout->currentIndex();
    auto* screen = qobject_cast<TabScreen*>(window.layout->tabStack(current)->page(0));
    QTest::mouseClick(screen->appBar()->userMenu()->loggedOutMenu()->button(), Qt::LeftButton);
    QCOMPARE(window.stack->count(), 2); // over the window, not on the tab's stack
    QCOMPARE(window.layout->tabStack(current)->count(), 1);
    auto* scope = qobject_cast<AppAuth*>(window.top());
    QVERIFY(scope);
    auto* login = qobject_cast<LoginScreen*>(scope->child());
    QVERIFY(login && !login->isRedirecting());
    QVERIFY(login->signInView()->isVisible());
    // The window is 1280 wide, so this shows that the form keeps its own maximum width instead of
    // stretching with the page.
    QVERIFY(login->signInView()->width() <= 400);

    // Its back arrow returns to the layout.
    auto* bar = login->findChild<ui::AppBar*>();
    QVERIFY(bar);
    // Raises the signal directly, so the reaction to it is tested and not the arrow's position.
    // The login screen leaves the stack here; `login`, `scope` and `bar` are not touched
    // afterwards.
    emit bar->backClicked();
    QCOMPARE(window.stack->count(), 1);
    QCOMPARE(window.top(), window.layout);
}

void TestSessionViews::avatar() {
    ClerkAvatar plain(28);
    QCOMPARE(plain.size(), QSize(28, 28));
    QVERIFY(!plain.hasImage());
    QImage picture = drawn(plain);
    // The middle of the 28 pixel disc has the plain fill colour. The corner tested next lies about
    // 19.8 pixels from the centre, well beyond the radius of 14.
    QCOMPARE(picture.pixelColor(14, 14), ui::color(ui::tokens::Outline));
    QCOMPARE(picture.pixelColor(0, 0).alpha(), 0); // outside the circle

    // Without a picture the account's initial stands in the middle of the disc.
    ClerkAvatar named(28);
    named.setAccountName(QStringLiteral("  ada@example.com"));
    QCOMPARE(named.initial(), QStringLiteral("A"));
    const QImage lettered = drawn(named);
    // Counts the pixels that differ from the disc colour in the middle 14x14 square, 196 in all. A
    // low threshold proves that a letter is there without depending on the font or its smoothing.
    int ink = 0;
    for (int y = 7; y < 21; ++y)
        for (int x = 7; x < 21; ++x)
            ink += lettered.pixelColor(x, y) != ui::color(ui::tokens::Outline);
    QVERIFY2(ink > 10, qPrintable(QString::number(ink)));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("me.png"));
    QImage red(40, 20, QImage::Format_RGB32); // wider than high: covers, then is clipped
    red.fill(Qt::red);
    QVERIFY(red.save(file));
    ClerkAvatar withImage(64, file);
    QVERIFY(withImage.hasImage());
    picture = drawn(withImage);
    // To cover 64x64, the 40x20 picture is scaled by 3.2 to 128x64 and loses 32 pixels on each
    // side, so row 2 is red. Merely fitted in, it would be 64x32 and start at row 16, leaving this
    // pixel without red.
    QCOMPARE(picture.pixelColor(32, 2), QColor(Qt::red));
    QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);

    // A path alone is not enough: hasImage() must stay false when the file cannot be loaded.
    ClerkAvatar notAnImage(64, dir.filePath(QStringLiteral("missing.png")));
    QVERIFY(!notAnImage.hasImage());
}

void TestSessionViews::menuSessionChoice_data() {
    // The lists hold "id:userId" entries, while `active` and `chosen` are bare session ids.
    QTest::addColumn<QStringList>("heldBefore");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QStringList>("heldAfter");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("first session") << QStringList{} << QStringList{"a:u1"} << "a" << QStringList{"a:u1"}
                                   << "a";
    QTest::newRow("active of two") << QStringList{} << QStringList{"a:u1", "b:u2"} << "b"
                                   << QStringList{"a:u1", "b:u2"} << "b";
    // Here "a" is overwritten at index 0 and takes user u9, "b" stays at index 1 although it is
    // not current, and "c" goes to the end, even though it comes first in the current list.
    QTest::newRow("known session replaced in place, new one appended")
        << QStringList{"a:u1", "b:u2"} << QStringList{"c:u3", "a:u9"} << "c"
        << QStringList{"a:u9", "b:u2", "c:u3"} << "c";
    QTest::newRow("ended sessions stay held")
        << QStringList{"a:u1", "b:u2"} << QStringList{"b:u2"} << "b" << QStringList{"a:u1", "b:u2"} << "b";
    QTest::newRow("active not held: first held")
        << QStringList{"a:u1", "b:u2"} << QStringList{} << "z" << QStringList{"a:u1", "b:u2"} << "a";
}

void TestSessionViews::menuSessionChoice() {
    QFETCH(QStringList, heldBefore);
    QFETCH(QStringList, current);
    QFETCH(QString, active);
    QFETCH(QStringList, heldAfter);
    QFETCH(QString, chosen);
    // The inverse of idsOf(): the part before the colon is the session id, the part after it the
    // user id. An entry without a colon yields an empty user id and so a session without a user.
    auto toSessions = [](const QStringList& specs) {
        QList<identity::Session> sessions;
        for (const QString& entry : specs)
            sessions << session(entry.section(u':', 0, 0), entry.section(u':', 1, 1));
        return sessions;
    };
    QList<identity::Session> held = toSessions(heldBefore);
    // `held` is changed in place. The list made from `current` is a temporary that ends with this
    // statement, so the returned pointer has to refer to an entry of `held` for the checks below
    // to read it.
    const identity::Session* choice = LoggedInNavMenu::mergeAndChoose(held, toSessions(current), active);
    QVERIFY(choice);
    QCOMPARE(choice->id, chosen);
    QCOMPARE(idsOf(held), heldAfter);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSessionViews)
#include "tst_session_views.moc"
