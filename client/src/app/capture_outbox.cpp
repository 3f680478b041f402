#include "app/capture_outbox.h"

#include "core/console_line.h"
#include "service/highlight_rest_service.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

namespace {

const QString kSuffix = QStringLiteral(".json");
const QString kRejected = QStringLiteral("rejected");

bool writeAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

// Statuses that will not change on a retry: the body itself is refused.
bool isFinalRefusal(const RestError& error) {
    return error.kind == RestError::Kind::Status && (error.httpStatus == 400 || error.httpStatus == 413);
}

} // namespace

CaptureOutbox::CaptureOutbox(const QString& directory, HighlightRestService& service, TokenSource token,
                             QObject* parent)
    : QObject(parent)
    , m_dir(directory)
    , m_service(service)
    , m_token(std::move(token))
    , m_timer(new QTimer(this)) {
    m_dir.mkpath(QStringLiteral("."));
    connect(m_timer, &QTimer::timeout, this, &CaptureOutbox::retryAll);
}

QString CaptureOutbox::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/outbox");
}

QString CaptureOutbox::add(const Json& body) {
    // Names sort in capture order, so a retry run posts the oldest first.
    QString entry = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz")) +
                    QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces) + kSuffix;
    m_dir.mkpath(QStringLiteral("."));
    if (!writeAtomically(m_dir.filePath(entry), QByteArray::fromStdString(body.dump()))) {
        consoleLine(
            QStringLiteral("Capture outbox: cannot write %1; the highlight is posted without a local copy")
                .arg(m_dir.filePath(entry)));
        entry.clear();
    }
    post(entry, body, m_token().value_or(QStringLiteral("invalid")), {});
    return entry;
}

void CaptureOutbox::retryAll() {
    if (m_running) {
        m_runAgain = true;
        return;
    }
    if (!m_token())
        return; // a sign-in starts the next run
    m_running = true;
    m_queue = pendingEntries();
    runNext();
}

void CaptureOutbox::runNext() {
    while (!m_queue.isEmpty()) {
        const QString entry = m_queue.takeFirst();
        const std::optional<QString> token = m_token();
        if (!token)
            break;
        if (m_inFlight.contains(entry))
            continue;
        const std::optional<Json> body = read(entry);
        if (!body)
            continue;
        post(entry, *body, *token, [this] { runNext(); });
        return;
    }
    m_queue.clear();
    m_running = false;
    emit retryFinished();
    if (std::exchange(m_runAgain, false))
        retryAll();
}

void CaptureOutbox::post(const QString& entry, const Json& body, const QString& token,
                         std::function<void()> next) {
    if (!entry.isEmpty())
        m_inFlight.insert(entry);
    m_service.insertHighlight(token, body)
        .then(
            this,
            [this, entry, next] {
                m_inFlight.remove(entry);
                if (!entry.isEmpty())
                    QFile::remove(m_dir.filePath(entry));
                emit delivered(entry);
                if (next)
                    next();
            },
            [this, entry, next](const RestError& error) {
                m_inFlight.remove(entry);
                onFailure(entry, error);
                if (next)
                    next();
            });
}

void CaptureOutbox::onFailure(const QString& entry, const RestError& error) {
    if (entry.isEmpty())
        return;
    if (isFinalRefusal(error)) {
        moveAside(entry, error.text);
        return;
    }
    emit kept(entry, error.text);
}

void CaptureOutbox::moveAside(const QString& entry, const QString& reason) {
    QDir rejectedDir(m_dir.filePath(kRejected));
    rejectedDir.mkpath(QStringLiteral("."));
    QFile::remove(rejectedDir.filePath(entry));
    QFile::rename(m_dir.filePath(entry), rejectedDir.filePath(entry));
    QString base = entry;
    base.chop(kSuffix.size());
    writeAtomically(rejectedDir.filePath(base + QStringLiteral(".reason.txt")), reason.toUtf8() + '\n');
    consoleLine(QStringLiteral("Capture refused by the server, kept in %1: %2")
                    .arg(rejectedDir.filePath(entry), reason));
    emit rejected(entry, reason);
}

std::optional<Json> CaptureOutbox::read(const QString& entry) {
    QFile file(m_dir.filePath(entry));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Json body = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        moveAside(entry, QStringLiteral("not a readable highlight"));
        return std::nullopt;
    }
    return body;
}

void CaptureOutbox::setRetryInterval(int milliseconds) {
    if (milliseconds <= 0) {
        m_timer->stop();
        return;
    }
    m_timer->start(milliseconds);
}

QStringList CaptureOutbox::pendingEntries() const {
    return m_dir.entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
}

QStringList CaptureOutbox::rejectedEntries() const {
    return QDir(m_dir.filePath(kRejected))
        .entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
}
