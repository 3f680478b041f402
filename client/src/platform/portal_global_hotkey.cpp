/*
 * Binds key combinations through the desktop portal's GlobalShortcuts interface over D-Bus. The
 * first registration opens a session, whose answer leads to binding the whole table; later
 * registrations bind again in that session. Both calls are answered in two steps: the method reply
 * names a request object, and the result follows as that object's Response signal, which runs
 * sessionCreated or shortcutsBound. Presses arrive as Activated signals and are matched by id
 * against hotkeys_.
 */
#include "platform/portal_global_hotkey.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QKeySequence>
#include <QRandomGenerator>
#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
constexpr int kProbeMilliseconds = 2000;

// One entry of the portal's a(sa{sv}) list of shortcuts.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

} // namespace

// The macro has to stand at global scope, which is why the unnamed namespace is closed before it
// and opened again after.
Q_DECLARE_METATYPE(PortalShortcut)

namespace {

// The order of the fields is the wire format: a string and then a map give (sa{sv}). The reading
// operator must keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

QDBusMessage portalCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

// Spells a combination as the portal's trigger text: Ctrl+Shift+H becomes "CTRL+SHIFT+h", Meta+F5
// becomes "LOGO+F5". An empty result means the key has no usable name, which registerHotkey takes
// as an invalid key. Modifiers other than these four are left out.
QString portalTrigger(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    const QString name = QKeySequence(key).toString(QKeySequence::PortableText);
    if (name.isEmpty() || key == Qt::Key_unknown)
        return {};
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    // Letters as key names spell them (keysym "a"), the rest as Qt names them ("1", "F5", "Space").
    parts << (name.size() == 1 ? name.toLower() : name);
    return parts.join(QLatin1Char('+'));
}

PortalGlobalHotkeyService::PortalGlobalHotkeyService(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus)) {
    // Both the element and the list need registering before bind can send the list as a call
    // argument.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // The slot's types are found by name: the object path's type must be known by then.
    qRegisterMetaType<QDBusObjectPath>();
    bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

// Asks for the interface's version property; a normal reply of whatever value shows that the
// portal offers the interface, an error or a timeout that it does not. The call blocks, for up to
// two seconds.
bool PortalGlobalHotkeyService::isAvailable(const QDBusConnection& bus) {
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kProbeMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}

HotkeyResult PortalGlobalHotkeyService::registerHotkey(const HotkeyCombination& hotkey, Callback callback) {
    if (hotkey.id.isEmpty() || portalTrigger(hotkey.key, hotkey.modifiers).isEmpty())
        return HotkeyResult::InvalidKey;
    // Stored before anything is sent, because bind builds its list from this table, possibly only
    // after the session has opened. An entry with the same id is replaced.
    hotkeys_[hotkey.id] = {hotkey, std::move(callback)};
    if (session_.isEmpty())
        createSession();
    else
        bind();
    // Ok means the request was accepted here, not that the desktop has bound it: the portal's
    // answer comes later, and a refusal is only printed.
    return HotkeyResult::Ok;
}

void PortalGlobalHotkeyService::unregisterHotkey(const QString& id) {
    // The portal has no way to unbind one shortcut; its presses are ignored from now on, and the next
    // binding leaves it out.
    hotkeys_.erase(id);
}

// The counter keeps tokens distinct within this object, and the random number makes a clash with
// another object on the same connection unlikely.
QString PortalGlobalHotkeyService::nextToken() {
    return QStringLiteral("lumiquill%1_%2").arg(++tokens_).arg(QRandomGenerator::global()->generate());
}

// Works out the path the portal is expected to use for a token: for the connection ":1.42" and the
// token "lumiquill1_7" it ends in "request/1_42/lumiquill1_7".
QString PortalGlobalHotkeyService::requestPath(const QString& token) const {
    // The sender part is the connection's unique name without its colon, dots as underscores.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void PortalGlobalHotkeyService::createSession() {
    // A registration made while the session is being opened needs no call of its own: its entry is
    // in the table, and sessionCreated binds all of them together.
    if (creatingSession_)
        return;
    creatingSession_ = true;
    const QString token = nextToken();
    QDBusMessage call = portalCall(QStringLiteral("CreateSession"));
    // The first token names the request and so must be the one callWithRequest listens for; the
    // second names the session itself.
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), nextToken()}};
    callWithRequest(call, token, SLOT(sessionCreated(uint, QVariantMap)));
}

void PortalGlobalHotkeyService::callWithRequest(const QDBusMessage& call, const QString& token,
                                                const char* responseSlot) {
    // Listens where the portal puts the request for `token` before asking, so the answer cannot come
    // first; the reply names the request the portal made, which is the one to listen to where it differs.
    const QString predicted = requestPath(token);
    bus_.connect(kService, predicted, kRequestInterface, QStringLiteral("Response"), this, responseSlot);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, predicted, responseSlot] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // Where the paths agree the early connection is already the right one. Otherwise the
        // listener moves to the path the portal returned.
        if (reply.isError() || reply.value().path() == predicted)
            return;
        bus_.disconnect(kService, predicted, kRequestInterface, QStringLiteral("Response"), this,
                        responseSlot);
        bus_.connect(kService, reply.value().path(), kRequestInterface, QStringLiteral("Response"), this,
                     responseSlot);
    });
}

void PortalGlobalHotkeyService::sessionCreated(uint response, const QVariantMap& results) {
    // Cleared whatever the response, so that after a refusal the next registration can ask for a
    // session again.
    creatingSession_ = false;
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // An object path by the portal's description, a string in some versions of it.
    session_ = handle.metaType() == QMetaType::fromType<QDBusObjectPath>()
                   ? handle.value<QDBusObjectPath>().path()
                   : handle.toString();
    // Response 0 is the portal's success code. An empty session_ is how registerHotkey knows that
    // there is no session, so it is cleared on a refusal even if a handle came along.
    if (response != 0 || session_.isEmpty()) {
        session_.clear();
        std::fprintf(stderr, "Lumiquill: the desktop portal opened no session for global shortcuts (%u)\n",
                     response);
        return;
    }
    bind();
}

// Sends the complete table each time, so a replaced combination is carried over and an
// unregistered one drops out. A session must be open, as its path is the first argument.
void PortalGlobalHotkeyService::bind() {
    QList<PortalShortcut> shortcuts;
    for (const auto& [id, entry] : hotkeys_)
        shortcuts << PortalShortcut{
            id,
            {{QStringLiteral("description"), QStringLiteral("Capture a highlight")},
             {QStringLiteral("preferred_trigger"), portalTrigger(entry.hotkey.key, entry.hotkey.modifiers)}}};
    const QString token = nextToken();
    QDBusMessage call = portalCall(QStringLiteral("BindShortcuts"));
    // fromValue keeps the D-Bus types: the session travels as an object path and not as a plain
    // string, and the list with its registered structure.
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    callWithRequest(call, token, SLOT(shortcutsBound(uint, QVariantMap)));
}

void PortalGlobalHotkeyService::shortcutsBound(uint response, const QVariantMap&) {
    if (response != 0)
        std::fprintf(stderr, "Lumiquill: the desktop did not bind the capture shortcut (%u)\n", response);
}

void PortalGlobalHotkeyService::activated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                          const QVariantMap&) {
    // The signal is subscribed for the whole portal object, so the session path has to be compared
    // before the id means anything.
    if (session.path() != session_)
        return;
    // An id unregistered since the last binding is still bound on the desktop, but it is no longer
    // in the table, so its press ends here. The callback gets 0, meaning no user time.
    const auto entry = hotkeys_.find(id);
    if (entry != hotkeys_.end() && entry->second.callback)
        entry->second.callback(0);
}
