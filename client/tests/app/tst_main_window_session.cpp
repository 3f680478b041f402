// The whole main window tree (RestartWidget, MyApp, the top-level stack and the main layout) on the
// platform fakes, signed in through the sign-in screen and signed out through the user menu against
// lumiquill-server's identity stand-in.
#include "app/my_app.h"
#include "app/restart_widget.h"
#include "app/tab_frame.h"
#include "core/app_events.h"
#include "fake_global_hotkey_service.h"
#include "identity/identity_client.h"
#include "main_window_harness.h"
#include "platform/memory_secure_store.h"
#include "screens/session/app_auth.h"
#include "screens/session/login_screen.h"
#include "screens/session/sign_in_view.h"
#include "screens/session/tab_app_bar.h"
#include "screens/session/user_nav_menu_item.h"
#include "screens/tab_screens.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_field.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

using identity::IdentityClient;

namespace {

constexpr int kTimeoutMs = 30000; // Argon2id hashing is slow under sanitizers
const QString kPassword = QStringLiteral("correct horse battery staple");

// The user menu of the tab shown by the layout on top of the top-level stack.
UserNavMenuItem* userMenuOfTopLayout(const ui::NavigationStack& stack) {
    auto* layout = qobject_cast<Layout*>(stack.currentPage());
    if (!layout)
        return nullptr;
    auto* screen = qobject_cast<TabScreen*>(layout->tabStack(layout->currentIndex())->page(0));
    return screen ? screen->appBar()->userMenu() : nullptr;
}

// The identity scope around the tab shown by the layout on top of the top-level stack.
AppAuth* scopeOfTopLayout(const ui::NavigationStack& stack) {
    auto* layout = qobject_cast<Layout*>(stack.currentPage());
    auto* screen = layout ? layout->tabStack(layout->currentIndex())->page(0) : nullptr;
    return screen ? screen->findChild<AppAuth*>() : nullptr;
}

// A host that takes connections and never answers, like one whose packets are dropped after the
// handshake; stop() frees its port.
class SilentHost : public QTcpServer {
public:
    SilentHost() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                held_ << socket;
        });
    }
    void stop() {
        close();
        qDeleteAll(held_);
        held_.clear();
    }

private:
    QList<QTcpSocket*> held_;
};

} // namespace

class TestMainWindowSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void signInThroughTheFormThenSignOutRestartsTheWindow();
    void unreachableServerIsShownAndRetried();

private:
    QTemporaryDir m_settingsDir;
    TestServer m_server;
    std::unique_ptr<IdentityClient> m_client;
};

void TestMainWindowSession::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    ui::Animations::setEnabled(false);
    LUMIQUILL_START_TEST_SERVER(m_server);
    m_client =
        std::make_unique<IdentityClient>(m_server.publishableKey(), std::make_shared<MemorySecureStore>());
    m_client->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_client->isReady(), kTimeoutMs);
    QVERIFY(!m_client->startError());
}

void TestMainWindowSession::cleanupTestCase() {
    m_client.reset();
}

void TestMainWindowSession::signInThroughTheFormThenSignOutRestartsTheWindow() {
    // An account to sign in to, signed out again before the window opens.
    const QString email =
        QStringLiteral("window-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    bool signedUp = false;
    m_client->signUp(email, kPassword, nullptr, [&](const auto&) { signedUp = true; });
    QTRY_VERIFY_WITH_TIMEOUT(signedUp && m_client->isSignedIn(), kTimeoutMs);
    bool signedOut = false;
    m_client->signOutAll(nullptr, [&](const auto&) { signedOut = true; });
    QTRY_VERIFY_WITH_TIMEOUT(signedOut && !m_client->isSignedIn(), kTimeoutMs);

    MainWindowHarness window(*m_client);
    RestartWidget& root = *window.root;
    FakeGlobalHotkeyService& hotkeys = window.hotkeys;
    QSignalSpy restarted(&root, &RestartWidget::restarted);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QTRY_COMPARE(hotkeys.registered().size(), 1);
    QCOMPARE(captureKeybindUpdateController().subscriberCount(), 1);
    const QPointer<MyApp> firstApp = root.findChild<MyApp*>();
    QVERIFY(firstApp);
    ui::NavigationStack* top = firstApp->findChild<ui::NavigationStack*>();
    QVERIFY(top && qobject_cast<Layout*>(top->page(0)));

    // "Sign in" in the app bar opens the sign-in screen over the whole window, not inside the tab.
    UserNavMenuItem* menu = userMenuOfTopLayout(*top);
    QVERIFY(menu && !menu->showsLoggedIn());
    QTest::mouseClick(menu->loggedOutMenu()->button(), Qt::LeftButton);
    QTRY_COMPARE(top->count(), 2);
    auto* login = top->currentPage()->findChild<LoginScreen*>();
    QVERIFY(login);
    QCOMPARE(ui::NavigationStack::of(login), top);

    SignInView* view = login->signInView();
    QTest::keyClicks(view->emailField()->lineEdit(), email);
    QTest::keyClicks(view->passwordField()->lineEdit(), kPassword);
    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_client->isSignedIn(), kTimeoutMs);

    // After the redirect a fresh layout over the first one shows the signed-in user's menu.
    QTRY_VERIFY_WITH_TIMEOUT(top->count() == 2 && qobject_cast<Layout*>(top->currentPage()), kTimeoutMs);
    menu = userMenuOfTopLayout(*top);
    QVERIFY(menu && menu->showsLoggedIn());
    user_nav_detail::UserDropdownMenu* dropdown = menu->loggedInMenu()->dropdown();
    QVERIFY(dropdown);
    // The avatar tells assistive technology what it is, and opens from the keyboard as well.
    QCOMPARE(QAccessible::queryAccessibleInterface(dropdown)->text(QAccessible::Name),
             QStringLiteral("Account"));
    QVERIFY(dropdown->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(dropdown, Qt::Key_Return);
    QTRY_VERIFY(dropdown->menu() && dropdown->menu()->isVisible());
    dropdown->menu()->close();
    QTest::mouseClick(dropdown, Qt::LeftButton);
    QTRY_VERIFY(dropdown->menu() && dropdown->menu()->isVisible());
    QAction* signOutEntry = nullptr;
    for (QAction* action : dropdown->menu()->actions())
        if (action->text() == QLatin1String("Sign out"))
            signOutEntry = action;
    QVERIFY(signOutEntry);
    QCOMPARE(hotkeys.log.size(), 1); // signing in kept the window and its registration
    const QString firstId = hotkeys.registered().first().id;
    signOutEntry->trigger();
    dropdown->menu()->close();

    // The sign-out restarts the window: a new MyApp, the capture hotkey released once and taken once
    // again, and one subscriber to key-combination changes.
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->isSignedIn(), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(restarted.count(), 1, kTimeoutMs);
    QVERIFY(firstApp.isNull());
    auto* secondApp = root.findChild<MyApp*>();
    QVERIFY(secondApp);
    QTRY_COMPARE(hotkeys.log.size(), 3);
    QCOMPARE(hotkeys.log[1], QStringLiteral("unregister ") + firstId);
    QVERIFY(hotkeys.log[2].startsWith(QStringLiteral("register ")));
    QCOMPARE(hotkeys.registered().size(), 1);
    QCOMPARE(hotkeys.registered().first().id, secondApp->spawnMinimalFormHotKey()->identifier);
    QCOMPARE(captureKeybindUpdateController().subscriberCount(), 1);
    QVERIFY(hotkeys.press(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier));
    QCOMPARE(window.windows.windows.size(), 1); // the new root's handler opens the capture window

    auto* rebuiltTop = secondApp->findChild<ui::NavigationStack*>();
    QVERIFY(rebuiltTop && rebuiltTop->count() == 1);
    menu = userMenuOfTopLayout(*rebuiltTop);
    QVERIFY(menu && !menu->showsLoggedIn());
}

void TestMainWindowSession::unreachableServerIsShownAndRetried() {
    SilentHost silent;
    QVERIFY(silent.isListening());
    const quint16 port = silent.serverPort();
    IdentityClient client(TestServer::publishableKeyFor(port), std::make_shared<MemorySecureStore>());
    MainWindowHarness window(client);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
    auto* top = window.top();
    AppAuth* scope = top ? scopeOfTopLayout(*top) : nullptr;
    QVERIFY(scope);

    // The server takes the connection and says nothing: within 20 seconds the window says so.
    QElapsedTimer waited;
    waited.start();
    client.start();
    QTRY_COMPARE_WITH_TIMEOUT(scope->stateView()->state(), ui::StateView::State::Error, 20000);
    qInfo("unreachable state after %lld ms", qlonglong(waited.elapsed()));
    QVERIFY(scope->stateView()->errorText().contains(QStringLiteral("127.0.0.1:%1").arg(port)));
    QVERIFY(scope->stateView()->retryButton()->isVisible());

    // The server comes back on the same address; "Retry" leads to the signed-out tabs.
    silent.stop();
    TestServer server;
    const QString problem = server.start(port);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QTest::mouseClick(scope->stateView()->retryButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(scope->stateView()->state(), ui::StateView::State::Content, kTimeoutMs);
    QVERIFY(!client.startError());
    UserNavMenuItem* menu = userMenuOfTopLayout(*top);
    QVERIFY(menu && menu->loggedOutMenu()->button()->isVisible());
}

QTEST_MAIN(TestMainWindowSession)
#include "tst_main_window_session.moc"
