#include "app/my_app.h"

#include "app/capture_outbox.h"
#include "app/helper_accessibility.h"
#include "core/app_events.h"
#include "core/capture_message.h"
#include "core/console_line.h"
#include "core/helper_text.h"
#include "core/keybind_settings.h"
#include "platform/clipboard.h"
#include "platform/global_hotkey.h"
#include "platform/window_service.h"
#include "service/highlight_rest_service.h"
#include "ui/theme.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

MyApp::MyApp(MyAppServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_services.homeView ? m_services.homeView(this) : new QWidget(this));
    setAcceptDrops(bool(m_services.importFile));

    m_streamSubscriptions.push_back(
        captureKeybindUpdateController().subscribe([this](const QString&) { onKeybindChanged(); }));
}

namespace {

// The first local file among the dragged URLs; empty when none is one.
QString droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            return url.toLocalFile();
        }
    }
    return {};
}

} // namespace

void MyApp::dragEnterEvent(QDragEnterEvent* event) {
    if (m_services.importFile && !droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MyApp::dragMoveEvent(QDragMoveEvent* event) {
    if (m_services.importFile && !droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MyApp::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    if (!m_services.importFile || path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    m_services.importFile(path);
}

MyApp::~MyApp() {
    m_streamSubscriptions.clear();
    unregisterHotkey();
}

void MyApp::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), ui::color(ui::tokens::Background));
    scheduleInitialRegistration();
}

// The home view usually covers this widget completely, so it may never paint itself: the window's
// first expose is what tells that the first frame is on screen.
void MyApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_firstFrameSeen) {
        return;
    }
    QWindow* handle = window()->windowHandle();
    if (handle && handle->isExposed()) {
        scheduleInitialRegistration();
    } else if (handle) {
        handle->installEventFilter(this);
    }
}

bool MyApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose) {
        auto* handle = qobject_cast<QWindow*>(watched);
        if (handle && handle->isExposed()) {
            handle->removeEventFilter(this);
            scheduleInitialRegistration();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MyApp::scheduleInitialRegistration() {
    // The hotkey is registered only once the window is on screen, so start-up is not slowed by it.
    if (!std::exchange(m_firstFrameSeen, true)) {
        QTimer::singleShot(0, this, &MyApp::registerInitialHotkey);
    }
}

void MyApp::registerInitialHotkey() {
    loadAndRegister("🔑 Initial keybind: ");
    // From now on a capture window waits, started and hidden, for the next press: starting the program
    // takes longer than showing a window. Not before the first frame, which it would slow down.
    if (m_services.windows) {
        m_services.windows->keepWindowReady(captureWindowArguments(std::nullopt));
    }
}

void MyApp::onKeybindChanged() {
    unregisterHotkey();
    loadAndRegister("🔑 New keybind: ");
}

void MyApp::loadAndRegister(const char* prefix) {
    const QString text = getKeybind();
    try {
        m_hotKey = parseHotKey(text);
    } catch (const HotKeyFormatError& e) {
        consoleLine(QStringLiteral("Capture key combination not usable: ") + QString::fromUtf8(e.what()));
        return;
    }
    consoleLine(QString::fromUtf8(prefix) + text);
    if (!m_services.hotkeys) {
        return;
    }
    const HotkeyCombination request{m_hotKey->key, m_hotKey->modifierFlags(), m_hotKey->identifier};
    const HotkeyResult result =
        m_services.hotkeys->registerHotkey(request, [app = QPointer<MyApp>(this)](quint32 userTime) {
            if (!app) {
                return;
            }
            consoleLine(QStringLiteral("🚀 Spawn new window!"));
            app->spawnNewWindow(userTime);
        });
    if (result == HotkeyResult::Conflict) {
        consoleLine(QStringLiteral("The capture key combination %1 is taken by another program").arg(text));
    } else if (result == HotkeyResult::Unsupported) {
        consoleLine(QStringLiteral("Global key combinations are not supported on this desktop"));
    } else if (result == HotkeyResult::InvalidKey) {
        consoleLine(QStringLiteral("The capture key combination %1 has no key on this keyboard").arg(text));
    }
}

void MyApp::unregisterHotkey() {
    if (m_hotKey && m_services.hotkeys) {
        m_services.hotkeys->unregisterHotkey(m_hotKey->identifier);
    }
    m_hotKey.reset();
}

void MyApp::spawnNewWindow(quint32 userTime) {
    if (!m_services.windows) {
        return;
    }
    const std::optional<QString> text =
        m_services.clipboard ? AccessibilityHelper::getSelectedText(*m_services.clipboard) : std::nullopt;
    // Read before the capture window takes the focus from the window the text came from.
    const std::optional<QString> title =
        m_services.activeWindowTitle ? m_services.activeWindowTitle() : std::nullopt;
    const std::optional<QString> source = title ? std::optional(sourceFromWindowTitle(*title)) : std::nullopt;
    std::shared_ptr<WindowController> window =
        m_services.windows->createWindow(captureWindowArguments(text, source));
    if (!window) {
        return;
    }
    window->setTitle(QStringLiteral("Highlight Form"));
    window->setFrame(0, 0, 400, 450);
    window->center();
    window->show(userTime);
    installCaptureHandler(std::move(window));
}

void MyApp::installCaptureHandler(std::shared_ptr<WindowController> window) {
    // The handler outlives this view (the service keeps it until the next capture window), so it holds
    // the view weakly and the outbox, which lives as long as the program, directly.
    m_services.windows->setMethodHandler([app = QPointer<MyApp>(this), window, outbox = m_services.outbox](
                                             const QString&, const QString& argument, int) {
        handleCaptureMessage(app, *window, outbox, argument);
    });
}

void handleCaptureMessage(const QPointer<MyApp>& app, WindowController& window, CaptureOutbox* outbox,
                          const QString& argument) {
    window.close();
    if (!app || !outbox) {
        return;
    }
    Json body;
    try {
        body = insertHighlightBody(highlightFromCaptureMessage(argument));
    } catch (const std::exception& e) {
        consoleLine(QStringLiteral("Capture message not readable: ") + QString::fromUtf8(e.what()));
        return;
    }
    outbox->add(body);
}
