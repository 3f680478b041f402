// A desktop portal with global shortcuts only, for the portal hotkey test: it owns
// org.freedesktop.portal.Desktop on the session bus, answers CreateSession and BindShortcuts as the
// portal does (a reply with the request's path, then the request's Response signal), and reports each
// binding on standard output as "bound <id> <trigger>". "press <id>" on standard input sends Activated.
// With --own-request-paths it names each request itself instead of by the caller's handle_token, as
// older portals do, and sends the Response a moment after the reply, to the caller alone.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class FakePortal : public QDBusVirtualObject {
public:
    explicit FakePortal(bool ownRequestPaths)
        : ownRequestPaths_(ownRequestPaths) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == u"org.freedesktop.DBus.Properties" && message.member() == u"Get") {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            return true;
        }
        if (message.interface() != kInterface || message.arguments().isEmpty())
            return false;
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().constLast());
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request =
            QStringLiteral("%1/request/%2/%3")
                .arg(kPath, sender,
                     ownRequestPaths_ ? QStringLiteral("portal%1").arg(++requests_)
                                      : options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));

        QVariantMap results;
        if (message.member() == u"CreateSession") {
            session_ =
                QStringLiteral("%1/session/%2/%3")
                    .arg(kPath, sender, options.value(QStringLiteral("session_handle_token")).toString());
            results.insert(QStringLiteral("session_handle"), session_);
        } else if (message.member() == u"BindShortcuts") {
            const QDBusArgument list = message.arguments().at(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                say(QStringLiteral("bound %1 %2")
                        .arg(id, properties.value(QStringLiteral("preferred_trigger")).toString()));
            }
            list.endArray();
        }
        QDBusMessage response =
            ownRequestPaths_
                ? QDBusMessage::createTargetedSignal(message.service(), request,
                                                     QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"))
                : QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                             QStringLiteral("Response"));
        response << 0u << results;
        // The caller learns an unforeseen path from the reply; it needs the moment to listen there.
        QTimer::singleShot(ownRequestPaths_ ? 300 : 0,
                           [connection, response] { QDBusConnection(connection).send(response); });
        return true;
    }

    void press(const QString& id) const {
        QDBusMessage activated = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
        activated << QVariant::fromValue(QDBusObjectPath(session_)) << id << qulonglong(0) << QVariantMap();
        QDBusConnection::sessionBus().send(activated);
    }

private:
    bool ownRequestPaths_;
    int requests_ = 0;
    QString session_;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakePortal portal(app.arguments().contains(QStringLiteral("--own-request-paths")));
    if (!bus.registerVirtualObject(kPath, &portal) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "helper_fake_portal: cannot take the portal's name on the session bus\n");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&portal, &input] {
        char line[256];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        for (const QByteArray& command : QByteArray(line, int(n)).split('\n'))
            if (command.startsWith("press "))
                portal.press(QString::fromUtf8(command.mid(6)));
    });
    say(QStringLiteral("ready"));
    return app.exec();
}
