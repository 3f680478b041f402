#include "app/app_main.h"

#include "app/capture_outbox.h"
#include "app/highlight_storage_service.h"
#include "app/main_window_context.h"
#include "app/my_app.h"
#include "app/outbox_session.h"
#include "app/restart_widget.h"
#include "app/tab_frame.h"
#include "app/window_geometry.h"
#include "core/environment.h"
#include "core/window_mode.h"
#include "identity/identity_client.h"
#include "platform/child_window_channel.h"
#include "platform/clipboard.h"
#include "platform/global_hotkey.h"
#include "platform/keychain_secure_store.h"
#include "platform/process_window_service.h"
#include "screens/capture/minimal_form_screen.h"
#include "service/highlight_rest_service.h"
#include "ui/navigation_stack.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDebug>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>

namespace {

constexpr int kOutboxRetryMilliseconds = 5 * 60 * 1000;

// Capture mode: the form and its pipe to the main window, nothing else, so the window maps fast.
int runCaptureWindow(QApplication& app, const std::optional<QString>& highlight) {
    ChildWindowChannel* channel = nullptr;
    MinimalFormPage page(highlight, [&channel](int target, const QString& method, const QString& argument) {
        if (channel)
            channel->invokeMethod(target, method, argument);
    });
    ChildWindowChannel pipe(&page);
    channel = &pipe;
    // A window started ahead of time gets the text of its capture over the pipe, before it is shown.
    pipe.setArgumentsHandler([&page](const QString& arguments) {
        try {
            const WindowMode mode = windowModeFromArguments({arguments});
            if (mode.capture)
                page.setHighlight(mode.highlight);
        } catch (const WindowArgumentsError& e) {
            qWarning("Capture window: %s", e.what());
        }
    });
    // What does not depend on the text is done while the window waits for the main window's commands:
    // styles and fonts, and the native window, which stays unmapped until the main window shows it.
    page.ensurePolished();
    page.createWinId();
    return app.exec();
}

int runMainWindow(QApplication& app, const StartHooks& hooks) {
    std::shared_ptr<SecureStore> store =
        hooks.secureStore ? hooks.secureStore()
                          : std::make_shared<KeychainSecureStore>(QStringLiteral("Lumiquill"));
    identity::IdentityClient identity(ENV.clerkPublishableKey().value_or(QStringLiteral("invalid")), store);
    if (hooks.identityCreated)
        hooks.identityCreated(identity);

    const std::unique_ptr<GlobalHotkeyService> hotkeys = createGlobalHotkeyService();
    ProcessWindowService windows;
    QtClipboard clipboard;
    CaptureOutbox outbox(CaptureOutbox::defaultDirectory(), highlightRestService(),
                         signedInSession(identity));
    // Captures that could not be posted go out again once a session is there, and every few minutes.
    retryOutboxAfterSignIn(outbox, identity);
    outbox.retryAll();
    outbox.setRetryInterval(hooks.outboxRetryMilliseconds > 0 ? hooks.outboxRetryMilliseconds
                                                              : kOutboxRetryMilliseconds);

    MainWindowContext screens(identity, MainWindowContext::restServices());
    screens.setCaptureOutbox(&outbox);
    const auto homeView = hooks.homeView ? hooks.homeView : mainHomeView;
    MyAppServices services{
        hotkeys.get(), &windows, &clipboard, &outbox,
        [homeView, &screens](QWidget* parent) { return homeView(screens.context(), parent); }};
    RestartWidget root([services](QWidget* parent) { return buildMainWindowTree(services, parent); });
    root.setWindowTitle(QStringLiteral("Lumiquill"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        root.setGeometry(initialMainWindowGeometry(screen->availableGeometry()));
    else
        root.resize(1280, 800);
    root.show();
    identity.start();
    return app.exec();
}

} // namespace

QWidget* mainHomeView(ScreenContext& context, QWidget* parent) {
    auto* stack = new ui::NavigationStack(parent);
    stack->push(new Layout(context), ui::NavigationStack::Transition::None);
    return stack;
}

QWidget* buildMainWindowTree(const MyAppServices& services, QWidget* parent) {
    auto* provider = new HighlightStorageProvider(parent);
    auto* layout = new QVBoxLayout(provider);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MyApp(services, provider));
    return provider;
}

int runLumiquill(int argc, char* argv[], const StartHooks& hooks) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Lumiquill"));
    QApplication::setApplicationName(QStringLiteral("Lumiquill"));
    WindowMode mode;
    try {
        Environment::load();
        mode = windowModeFromArguments(QApplication::arguments().mid(1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Lumiquill cannot start: %s\n", e.what());
        return 1;
    }
    ui::applyTheme(app);
    if (mode.capture)
        return runCaptureWindow(app, mode.highlight);
    return runMainWindow(app, hooks);
}
