#pragma once

#include "platform/global_hotkey.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <map>

class QDBusObjectPath;

// Global key combinations through the desktop portal's global shortcuts
// (org.freedesktop.portal.GlobalShortcuts), where the compositor keeps them, as on Wayland: the
// program opens one portal session, binds its combinations there (the desktop may ask the user to
// confirm or change them) and gets each press as the portal's Activated signal. The portal reports no X
// time: callbacks get 0.
class PortalGlobalHotkeyService final : public QObject, public GlobalHotkeyService {
    Q_OBJECT
public:
    explicit PortalGlobalHotkeyService(QDBusConnection bus, QObject* parent = nullptr);

    // Whether `bus` has a desktop portal that offers global shortcuts; one blocking round trip.
    static bool isAvailable(const QDBusConnection& bus);

    // Ok once asked for: the portal binds the combination later, when its session is there.
    HotkeyResult registerHotkey(const HotkeyCombination& hotkey, Callback callback) override;
    void unregisterHotkey(const QString& id) override;
    bool isSupported() const override { return true; }

private slots:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void activated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                   const QVariantMap& options);

private:
    struct Entry {
        HotkeyCombination hotkey;
        Callback callback;
    };

    void createSession();
    void bind();
    // Makes a portal call whose options carry `token` as "handle_token"; its answer, the Request
    // object's Response signal, goes to `responseSlot`.
    void callWithRequest(const QDBusMessage& call, const QString& token, const char* responseSlot);
    // The path the portal gives its Request object for `token`, by the portal's rule.
    QString requestPath(const QString& token) const;
    QString nextToken();

    QDBusConnection bus_;
    QString session_;
    bool creatingSession_ = false;
    int tokens_ = 0;
    std::map<QString, Entry> hotkeys_;
};

// A combination as the portal's preferred trigger: modifiers, then the key ("ALT+SHIFT+1", "CTRL+F5",
// "LOGO+a"); empty for a key it cannot name.
QString portalTrigger(Qt::Key key, Qt::KeyboardModifiers modifiers);
