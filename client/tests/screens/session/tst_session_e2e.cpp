// The sign-in form, the signed-in user menu and sign-out against lumiquill-server's identity stand-in.
#include "app/restart_widget.h"
#include "app/sign_out.h"
#include "app/tab_frame.h"
#include "identity/identity_client.h"
#include "platform/memory_secure_store.h"
#include "screen_test_context.h"
#include "screens/session/app_auth.h"
#include "screens/session/login_screen.h"
#include "screens/session/sign_in_view.h"
#include "screens/session/tab_app_bar.h"
#include "screens/session/user_nav_menu_item.h"
#include "screens/settings/settings_screen.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/navigation_stack.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <memory>

using identity::IdentityClient;
using user_nav_detail::UserDropdownMenu;

namespace {

// Tests the sign-in form, the window around it and the user menu against one server that is
// started for the whole run. init() gives each test and data row its own identity client with a
// new in-memory store and waits until it is ready; cleanup() drops the client, so no sign-in
// carries over. As the server is shared, each sign-up takes a new address. Requests finish
// asynchronously, so the checks poll for the client's or the view's state instead of reading it
// once.
constexpr int kTimeoutMs = 30000; // Argon2id hashing is slow under sanitizers
const QString kPassword = QStringLiteral("correct horse battery staple");

QString uniqueEmail(const char* who) {
    // Id128 writes the UUID as 32 hex digits without braces or dashes; the first 12 keep the
    // address short and still different on each call.
    return QStringLiteral("%1-%2@example.com")
        .arg(QLatin1String(who), QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// Returns as soon as the button is clicked, before the server has answered, so callers have to
// wait for the outcome.
void fillAndSubmit(SignInView& view, const QString& email, const QString& password) {
    view.emailField()->setText(email);
    view.passwordField()->setText(password);
    QTest::mouseClick(view.submitButton(), Qt::LeftButton);
}

} // namespace

class TestSessionEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signUpThenRedirectToFreshLayout();
    void signInErrorsUnderTheirField_data();
    void signInErrorsUnderTheirField();
    void signedInMenuEntriesAndSignOut();

private:
    // Signs up a new user on the process client (through the client, not the form).
    QString signUpDirectly();

    TestServer m_server;
    std::unique_ptr<IdentityClient> m_client;
};

void TestSessionEndToEnd::initTestCase() {
    ui::Animations::setEnabled(false);
    LUMIQUILL_START_TEST_SERVER(m_server);
}

void TestSessionEndToEnd::init() {
    m_client =
        std::make_unique<IdentityClient>(m_server.publishableKey(), std::make_shared<MemorySecureStore>());
    m_client->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_client->isReady(), kTimeoutMs);
    // Being ready does not rule out a failed start, so the error is checked as well.
    QVERIFY(!m_client->startError());
}

void TestSessionEndToEnd::cleanup() {
    // The views and windows of a test are its local variables and are gone by now, so none of them
    // outlives the client it uses.
    m_client.reset();
}

// Leaves the client signed in and returns the address, or an empty string on a timeout or a
// refused sign-up. Callers must check for that.
QString TestSessionEndToEnd::signUpDirectly() {
    const QString email = uniqueEmail("menu");
    bool done = false;
    m_client->signUp(email, kPassword, nullptr, [&](const auto&) { done = true; });
    if (!QTest::qWaitFor([&] { return done; }, kTimeoutMs) || !m_client->isSignedIn())
        return {};
    return email;
}

void TestSessionEndToEnd::signUpThenRedirectToFreshLayout() {
    ui::NavigationStack window;
    ScreenTestContext context(*m_client);
    // Kept to tell the first layout from the one that replaces the sign-in screen.
    auto* first = new Layout(context);
    window.push(first, ui::NavigationStack::Transition::None);
    window.resize(1280, 800);
    window.show();
    auto* login = new LoginScreen(context);
    window.push(new AppAuth(context, login));

    SignInView* view = login->signInView();
    QTest::mouseClick(view->switchButton(), Qt::LeftButton);
    QCOMPARE(view->mode(), SignInView::Mode::SignUp);
    fillAndSubmit(*view, uniqueEmail("new"), kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_client->isSignedIn(), kTimeoutMs);
    QVERIFY(login->isRedirecting()); // "Redirecting to home page..." until the timer fires

    // The sign-in screen goes away and a fresh layout, whose menu shows the user, stands over the first.
    QTRY_COMPARE_WITH_TIMEOUT(window.count(), 2, kTimeoutMs);
    // The sign-in screen was a second page too, so the count alone does not show the redirect. The
    // top page must be a Layout, and not the first one.
    QTRY_VERIFY(qobject_cast<Layout*>(window.currentPage()) && window.currentPage() != first);
    auto* fresh = static_cast<Layout*>(window.currentPage());
    auto* screen = qobject_cast<TabScreen*>(fresh->tabStack(fresh->currentIndex())->page(0));
    QVERIFY(screen && screen->appBar()->userMenu()->showsLoggedIn());
}

void TestSessionEndToEnd::signInErrorsUnderTheirField_data() {
    QTest::addColumn<bool>("knownEmail");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("underField"); // "password", "email" or "form"
    QTest::newRow("wrong password") << true << "wrong password!"
                                    << "password";
    QTest::newRow("unknown e-mail") << false << kPassword << "email";
}

void TestSessionEndToEnd::signInErrorsUnderTheirField() {
    QFETCH(bool, knownEmail);
    QFETCH(QString, password);
    QFETCH(QString, underField);

    QString email = uniqueEmail("err");
    // The account is created with kPassword and then signed out, so that the form meets a known
    // address and a client without a session.
    if (knownEmail) {
        email = signUpDirectly();
        QVERIFY(!email.isEmpty());
        bool out = false;
        m_client->signOutAll(nullptr, [&](const auto&) { out = true; });
        QTRY_VERIFY_WITH_TIMEOUT(out && !m_client->isSignedIn(), kTimeoutMs);
    }
    SignInView view(m_client.get());
    view.show();
    fillAndSubmit(view, email, password);
    // Relies on the click making the view busy before it returns; otherwise this wait would end
    // before the server's answer.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isBusy(), kTimeoutMs);
    QVERIFY(!m_client->isSignedIn());
    const QString passwordError = view.passwordField()->errorText();
    const QString emailError = view.emailField()->errorText();
    // Each comparison works both ways: the field named by the row must have an error and the other
    // must have none.
    QCOMPARE(!passwordError.isEmpty(), underField == QLatin1String("password"));
    QCOMPARE(!emailError.isEmpty(), underField == QLatin1String("email"));
    QVERIFY(view.formError().isEmpty());
    QVERIFY(!passwordError.contains(password) && !emailError.contains(password)); // never echoes the password

    if (knownEmail) { // the right password then signs in
        // Uses the same view again, so the error of the first attempt has to disappear as well.
        fillAndSubmit(view, email, kPassword);
        QTRY_VERIFY_WITH_TIMEOUT(m_client->isSignedIn(), kTimeoutMs);
        QVERIFY(view.passwordField()->errorText().isEmpty());
    }
}

void TestSessionEndToEnd::signedInMenuEntriesAndSignOut() {
    QVERIFY(!signUpDirectly().isEmpty());
    ScreenTestContext context(*m_client);
    // The widget calls this function again on a restart, building a new stack and settings screen.
    // The context is captured by reference and is declared first, so it outlives the widget.
    RestartWidget root([&context](QWidget* parent) {
        auto* stack = new ui::NavigationStack(parent);
        stack->push(new SettingsScreen(context), ui::NavigationStack::Transition::None);
        return stack;
    });
    root.resize(1280, 800);
    root.show();
    QSignalSpy restarted(&root, &RestartWidget::restarted);
    auto* screen = root.findChild<SettingsScreen*>();
    QVERIFY(screen);
    UserNavMenuItem* item = screen->appBar()->userMenu();
    QVERIFY(item->showsLoggedIn());
    UserDropdownMenu* dropdown = item->loggedInMenu()->dropdown();
    QVERIFY(dropdown);
    QCOMPARE(dropdown->session().id, m_client->activeSession()->id);

    QTest::mouseClick(dropdown, Qt::LeftButton);
    QTRY_VERIFY(dropdown->menu() && dropdown->menu()->isVisible());
    QStringList titles;
    for (QAction* action : dropdown->menu()->actions())
        titles << action->text();
    QCOMPARE(titles, (QStringList{"Report a Bug", "Send Feedback", "Propose a Feature", "Sign out"}));

    // One session: "Sign out" ends the client's sign-in and restarts the window.
    dropdown->menu()->actions().last()->trigger();
    // Triggering an action from code does not close its menu as a click would.
    dropdown->menu()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->isSignedIn(), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(restarted.count(), 1, kTimeoutMs);
    // Looked up again because the restart replaces the widget tree; the earlier screen pointer
    // must not be used any more.
    auto* rebuilt = root.findChild<SettingsScreen*>();
    QVERIFY(rebuilt && !rebuilt->appBar()->userMenu()->showsLoggedIn());
}

QTEST_MAIN(TestSessionEndToEnd)
#include "tst_session_e2e.moc"
