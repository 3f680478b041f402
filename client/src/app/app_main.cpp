#include "app/app_main.h"

#include "app/capture_outbox.h"
#include "app/highlight_storage_service.h"
#include "app/import_requests.h"
#include "app/main_window_context.h"
#include "app/my_app.h"
#include "app/notes_sync_command.h"
#include "app/outbox_session.h"
#include "app/rest_services.h"
#include "app/restart_widget.h"
#include "app/tab_frame.h"
#include "app/tray_presence.h"
#include "app/window_geometry.h"
#include "core/capture_message.h"
#include "core/desktop_session.h"
#include "core/environment.h"
#include "core/start_request.h"
#include "core/window_mode.h"
#include "identity/identity_client.h"
#include "platform/active_window.h"
#include "platform/child_window_channel.h"
#include "platform/clipboard.h"
#include "platform/global_hotkey.h"
#include "platform/keychain_secure_store.h"
#include "platform/portal_global_hotkey.h"
#include "platform/process_window_service.h"
#include "platform/single_instance.h"
#include "platform/system_tray.h"
#include "platform/x11_user_time.h"
#include "screens/capture/minimal_form_screen.h"
#include "service/highlight_rest_service.h"
#include "ui/navigation_stack.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Whether this process is a capture window: its last argument holds window arguments of type "child"
// (also when they are not usable, which the window then reports).
bool isCaptureWindowStart(const QStringList& arguments) {
    try {
        return windowModeFromArguments(arguments).capture;
    } catch (const WindowArgumentsError&) {
        return true;
    }
}

constexpr int kOutboxRetryMilliseconds = 5 * 60 * 1000;

// Capture mode: the form and its pipe to the main window, nothing else, so the window maps fast.
int runCaptureWindow(QApplication& app, const std::optional<QString>& highlight) {
    ChildWindowChannel* channel = nullptr;
    MinimalFormPage page(highlight, [&channel](int target, const QString& method, const QString& argument) {
        if (channel) {
            channel->invokeMethod(target, method, argument);
        }
    });
    ChildWindowChannel pipe(&page);
    channel = &pipe;
    // The text of the capture comes over the pipe, before the window is shown.
    pipe.setArgumentsHandler([&page](const QString& arguments) {
        try {
            const WindowMode mode = windowModeFromArguments({arguments});
            if (mode.capture) {
                page.setHighlight(mode.highlight);
                page.setSource(mode.source);
            }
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

// The identity client of this device, its session in the desktop keyring (or a test's store), not started.
std::unique_ptr<identity::IdentityClient> createIdentity(const StartHooks& hooks) {
    std::shared_ptr<SecureStore> store =
        hooks.secureStore ? hooks.secureStore()
                          : std::make_shared<KeychainSecureStore>(QStringLiteral("Lumiquill"));
    auto identity = std::make_unique<identity::IdentityClient>(
        ENV.clerkPublishableKey().value_or(QStringLiteral("invalid")), store);
    if (hooks.identityCreated) {
        hooks.identityCreated(*identity);
    }
    return identity;
}

int runMainWindow(QApplication& app, const StartHooks& hooks, const StartCommand& command,
                  SingleInstance& instance) {
    const std::unique_ptr<identity::IdentityClient> identityClient = createIdentity(hooks);
    identity::IdentityClient& identity = *identityClient;

    const std::unique_ptr<GlobalHotkeyService> hotkeys = createGlobalHotkeyService();
    setCaptureKeysThroughPortal(dynamic_cast<PortalGlobalHotkeyService*>(hotkeys.get()) != nullptr);
    // The copied text goes to a capture window over its stdin, never on its command line.
    ProcessWindowService windows(captureWindowArguments(std::nullopt));
    QtClipboard clipboard;
    CaptureOutbox outbox(CaptureOutbox::defaultDirectory(), highlightRestService(),
                         signedInSession(identity));
    // Captures that could not be posted go out again once a session is there, and every few minutes.
    retryOutboxAfterSignIn(outbox, identity);
    outbox.retryAll();
    outbox.setRetryInterval(hooks.outboxRetryMilliseconds > 0 ? hooks.outboxRetryMilliseconds
                                                              : kOutboxRetryMilliseconds);

    MainWindowContext screens(identity, MainWindowContext::restServices(), hooks.clock);
    screens.setCaptureOutbox(&outbox);
    const auto homeView = hooks.homeView ? hooks.homeView : mainHomeView;
    // Set once the window exists: imports open over the top-level stack of the tree of the moment.
    std::unique_ptr<ImportRequests> imports;
    MyAppServices services{
        hotkeys.get(),
        &windows,
        &clipboard,
        &outbox,
        [homeView, &screens](QWidget* parent) { return homeView(screens.context(), parent); },
        &activeWindowTitle,
        [&imports](const QString& path) {
            if (imports) {
                imports->open(path);
            }
        }};
    RestartWidget root([services](QWidget* parent) { return buildMainWindowTree(services, parent); });
    imports = std::make_unique<ImportRequests>(screens.context(),
                                               [&root] { return root.findChild<ui::NavigationStack*>(); });
    root.setWindowTitle(QStringLiteral("Lumiquill"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        root.setGeometry(initialMainWindowGeometry(screen->availableGeometry()));
    } else {
        root.resize(1280, 800);
    }

    // The program ends by "Quit" in the tray, or by closing the window where there is no tray.
    app.setQuitOnLastWindowClosed(false);
    const std::unique_ptr<SystemTray> tray = createSystemTray(QGuiApplication::windowIcon());
    TrayPresence presence(root, *tray, [&root](quint32 userTime) {
        // The tree is built anew on sign-out: the root view of the moment opens the window.
        if (auto* view = root.findChild<MyApp*>()) {
            view->spawnNewWindow(userTime);
        }
    });
    QObject::connect(&instance, &SingleInstance::messageReceived, &presence,
                     [&presence, &imports](const QString& message) {
                         const StartCommand received = startCommandFromMessage(message);
                         presence.handle(received.request, X11UserTime::now());
                         if (received.request == StartRequest::Import) {
                             imports->open(received.file);
                         }
                     });
    if (presence.start(command.request, X11UserTime::now())) {
        if (auto* view = root.findChild<MyApp*>()) {
            view->startWithoutWindow();
        }
    }
    // Opens once the identity client has loaded this device's session.
    if (command.request == StartRequest::Import) {
        imports->open(command.file);
    }
    identity.start();
    const int exitCode = app.exec();
    imports.reset(); // before the window it opens screens in
    return exitCode;
}

// `--sync-notes DIR`: no window, no single instance (a running program keeps its own syncs; the folder's
// state file keeps the two from losing work), so it runs where no display is.
int runNotesSync(int argc, char* argv[], const StartHooks& hooks, const QString& folder) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumiquill"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumiquill"));
    try {
        Environment::load();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Lumiquill cannot start: %s\n", e.what());
        return 1;
    }
    const std::unique_ptr<identity::IdentityClient> identityClient = createIdentity(hooks);
    identity::IdentityClient& identity = *identityClient;
    const SystemClock systemClock;
    return runNotesSyncCommand(folder, identity, MainWindowContext::restServices(),
                               hooks.clock ? *hooks.clock : systemClock);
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
    // A start while the program runs hands its request over before it builds anything, so a desktop
    // shortcut's `lumiquill --capture` costs little more than the process's own start.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (const std::optional<QString> notesFolder =
            notesSyncFolderFromArguments(arguments, QDir::currentPath())) {
        return runNotesSync(argc, argv, hooks, *notesFolder);
    }
    const StartCommand command = startCommandFromArguments(arguments, QDir::currentPath());
    std::unique_ptr<SingleInstance> instance;
    if (!isCaptureWindowStart(arguments)) {
        instance = std::make_unique<SingleInstance>(SingleInstance::defaultDirectory(),
                                                    SingleInstance::nameForDisplay());
        switch (instance->claim(startCommandMessage(command))) {
        case SingleInstance::Role::Secondary:
            return 0; // the running program has the request
        case SingleInstance::Role::Busy:
            std::fprintf(stderr, "Lumiquill: %s; try again in a moment\n", qPrintable(instance->error()));
            return 1;
        case SingleInstance::Role::Alone:
            std::fprintf(stderr, "Lumiquill: %s; a second start will not find this one\n",
                         qPrintable(instance->error()));
            break;
        case SingleInstance::Role::Primary:
            break;
        }
    }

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
    if (mode.capture || !instance) {
        return runCaptureWindow(app, mode.highlight);
    }

    if (instance->error().isEmpty() && !instance->listen()) {
        std::fprintf(stderr, "Lumiquill: %s; a second start will not find this one\n",
                     qPrintable(instance->error()));
    }
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/lumiquill_logo_bw.png")));
    // The installed desktop entry: Wayland compositors match the window to its name and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumiquill"));
    return runMainWindow(app, hooks, command, *instance);
}
