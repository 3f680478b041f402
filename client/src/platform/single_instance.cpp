#include "platform/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kConnectMilliseconds = 1000;
constexpr int kAnswerMilliseconds = 3000;
constexpr int kLockMilliseconds = 5000;
// Room for a start's request with a long path in it, percent-encoded (PATH_MAX bytes, three each).
constexpr qint64 kMaxMessageBytes = 16 * 1024;
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

// Whether the peer of a connected local socket runs as this process's user. The folder already keeps
// others out; this holds even when the socket was reached some other way.
bool peerIsThisUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(QString directory, QString name, QObject* parent)
    : QObject(parent)
    , directory_(std::move(directory))
    , name_(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultDirectory() {
    // Qt makes sure the runtime directory itself belongs to the user and is private.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/lumiquill");
}

QString SingleInstance::nameForDisplay() {
    // An X display first: X11 programs and Wayland programs of one session share it (XWayland).
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    }
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return QStringLiteral("instance") + (display.isEmpty() ? QString() : QLatin1Char('-') + display);
}

QString SingleInstance::socketPath() const {
    return directory_ + QLatin1Char('/') + name_;
}

SingleInstance::Role SingleInstance::claim(const QString& message) {
    if (!ensurePrivateDirectory()) {
        return Role::Alone;
    }
    // Two starts at the same moment: the lock lets one of them listen and the other hand over. A lock left
    // by a process that died is taken over.
    lock_ = std::make_unique<QLockFile>(socketPath() + QStringLiteral(".lock"));
    // Only a lock whose process died is taken over, not one held longer than Qt's default of 30 seconds.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(kLockMilliseconds)) {
        if (lock_->error() != QLockFile::LockFailedError) {
            error_ = QStringLiteral("cannot lock %1").arg(lock_->fileName());
            lock_.reset();
            return Role::Alone;
        }
        // A live process holds the lock: a first start on cold caches, not yet listening. It is the
        // program; this start must not become a second one.
        lock_.reset();
        if (handOver(message)) {
            return Role::Secondary;
        }
        error_ = QStringLiteral("another start of the program is still starting up");
        return Role::Busy;
    }
    if (handOver(message)) {
        lock_.reset();
        return Role::Secondary;
    }
    return Role::Primary;
}

bool SingleInstance::listen() {
    const std::unique_ptr<QLockFile> lock = std::move(lock_);
    if (!lock) {
        return false;
    }
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        error_ = QStringLiteral("cannot listen on %1: %2").arg(socketPath(), server_->errorString());
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

SingleInstance::Role SingleInstance::start(const QString& message) {
    const Role role = claim(message);
    return role == Role::Primary && !listen() ? Role::Alone : role;
}

bool SingleInstance::ensurePrivateDirectory() {
    if (directory_.isEmpty()) {
        error_ = QStringLiteral("no runtime directory");
        return false;
    }
    const QByteArray path = QFile::encodeName(directory_);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        error_ =
            QStringLiteral("cannot create %1: %2").arg(directory_, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Not a link, and the user's own: anybody else who could put a socket here could pose as the program.
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        error_ = QStringLiteral("%1 is not a folder of this user").arg(directory_);
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        error_ = QStringLiteral("%1 is open to other users").arg(directory_);
        return false;
    }
    return true;
}

bool SingleInstance::handOver(const QString& message) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kConnectMilliseconds)) {
        return false; // nobody listens: no socket, or one left by a program that crashed
    }
    if (!peerIsThisUser(socket.socketDescriptor())) {
        return false;
    }
    socket.write(message.toUtf8().left(kMaxMessageBytes - 1) + '\n');
    socket.flush();
    // The answer tells that the running program took the message; one that hangs still runs, so this
    // start ends either way.
    while (socket.bytesAvailable() < kAnswer.size() && socket.waitForReadyRead(kAnswerMilliseconds)) {
    }
    if (socket.readAll() != kAnswer) {
        qWarning("Lumiquill: the running program did not answer");
    }
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kMaxMessageBytes) {
                    socket->abort();
                }
                return;
            }
            const QString message = QString::fromUtf8(socket->readLine(kMaxMessageBytes)).trimmed();
            socket->write(kAnswer);
            socket->disconnectFromServer();
            emit messageReceived(message);
        });
    }
}
