#pragma once

#include "core/channel.h"
#include "core/helper_keyboard.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CaptureOutbox;
class Clipboard;
class GlobalHotkeyService;
class WindowController;
class WindowService;

// What the main window root works with; the program passes the platform's services, tests pass fakes.
struct MyAppServices {
    GlobalHotkeyService* hotkeys = nullptr;
    WindowService* windows = nullptr;
    Clipboard* clipboard = nullptr;
    // Keeps each capture until the backend has it, and posts it.
    CaptureOutbox* outbox = nullptr;
    // Builds the home view (the main layout); a plain placeholder when not given.
    std::function<QWidget*(QWidget* parent)> homeView;
    // The title of the window the user copied the text in, when known: the capture's source.
    std::function<std::optional<QString>()> activeWindowTitle;
    // Opens the import of a highlights file dropped on the window; drops are refused when not given.
    std::function<void(const QString& path)> importFile;
};

// The main window's root view. It shows the home view and owns the capture hotkey: each press reads
// the clipboard and opens a capture window; the capture message that window sends back is posted as a
// highlight. A local file dropped on the window opens its import.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(MyAppServices services, QWidget* parent = nullptr);
    ~MyApp() override;

    const std::optional<HotKey>& spawnMinimalFormHotKey() const { return m_hotKey; }

    // The program started in the tray, its window hidden: registers the hotkey and keeps a capture
    // window ready now rather than after a first frame that is not coming.
    void startWithoutWindow() { scheduleInitialRegistration(); }

    // Opens a capture window with the clipboard's text; run by the capture hotkey with the press's user
    // time (see GlobalHotkeyService), which the window is shown with.
    void spawnNewWindow(quint32 userTime);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Registers the hotkey and has a capture window kept ready, on the next turn of the event loop,
    // once: called when the window is first exposed (its first frame is drawn then) or when this view
    // paints, whichever comes first.
    void scheduleInitialRegistration();
    void registerInitialHotkey();
    void onKeybindChanged();
    // Parses the stored combination and registers it; logs `prefix` and the text.
    void loadAndRegister(const char* prefix);
    void unregisterHotkey();
    void installCaptureHandler(std::shared_ptr<WindowController> window);

    MyAppServices m_services;
    std::optional<HotKey> m_hotKey;
    std::vector<Subscription> m_streamSubscriptions;
    bool m_firstFrameSeen = false;
};

// Handles one capture message for the window it came from: closes that window and, while `app` still
// exists, keeps and posts the highlight. Exposed for tests.
void handleCaptureMessage(const QPointer<MyApp>& app, WindowController& window, CaptureOutbox* outbox,
                          const QString& argument);
