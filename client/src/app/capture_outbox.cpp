/*
 * Takes each capture from a JSON file on disk to one of three ends: deleted once accepted, left in
 * place after a failure that may pass, or moved to the rejected folder. add() posts a new capture
 * at once, outside the queue, while retryAll() lists the folder and runNext() sends its entries
 * one at a time, the answer to one starting the next. Both paths meet in post(), whose m_inFlight
 * set keeps a run from sending an entry that still awaits its answer. The queue and run flags live
 * only in memory, so after a restart the files alone say what is left.
 */
#include "app/capture_outbox.h"

#include "core/console_line.h"
#include "service/highlight_rest_service.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

namespace {

const QString kSuffix = QStringLiteral(".json");
const QString kRejected = QStringLiteral("rejected");
constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

// Creates `path` for the user only, and tightens it when an older version left it open to others.
bool makePrivateFolder(const QString& path) {
    const QFileInfo info(path);
    // Makes only the parents, with default permissions. mkdir() fails harmlessly when the folder
    // exists, because the result comes from setPermissions().
    QDir().mkpath(info.absolutePath());
    QDir().mkdir(path, kPrivateFolder);
    return QFile::setPermissions(path, kPrivateFolder);
}

bool writeAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file is created with the umask's mode; it becomes the entry, so narrow it first.
    file.setPermissions(kPrivateFile);
    // Needs no check of its own: after a failed write commit() returns false and leaves an earlier
    // file at `path` untouched.
    file.write(data);
    return file.commit();
}

// Statuses that will not change on a retry: the body itself is refused.
bool isFinalRefusal(const RestError& error) {
    // A 401, a 500 or an error of another kind gives false, so the entry stays for a later run.
    return error.kind == RestError::Kind::Status && (error.httpStatus == 400 || error.httpStatus == 413);
}

} // namespace

CaptureOutbox::CaptureOutbox(const QString& directory, HighlightRestService& service, SessionSource session,
                             QObject* parent)
    : QObject(parent)
    , m_dir(directory)
    , m_service(service)
    , m_session(std::move(session))
    , m_timer(new QTimer(this)) {
    makePrivateFolder(m_dir.absolutePath());
    // Connected but not started: until setRetryInterval() is called, runs begin only by direct
    // calls.
    connect(m_timer, &QTimer::timeout, this, &CaptureOutbox::retryAll);
}

QString CaptureOutbox::defaultDirectory() {
    // The location includes the organization and application names, so both must be set before
    // this is called.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/outbox");
}

QString CaptureOutbox::add(const Json& body) {
    // Names sort in capture order, so a retry run posts the oldest first.
    QString entry = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz")) +
                    QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces) + kSuffix;
    // Read once, so the owner written to the file and the token used for the post belong to the
    // same session.
    const std::optional<SignedIn> session = m_session();
    makePrivateFolder(m_dir.absolutePath());
    if (!write(entry, {session ? std::optional(session->userId) : std::nullopt, body})) {
        consoleLine(
            QStringLiteral("Capture outbox: cannot write %1; the highlight is posted without a local copy")
                .arg(m_dir.filePath(entry)));
        // The empty name tells post() and onFailure() that there is no file to track, delete or
        // move.
        entry.clear();
    }
    post(entry, body, session ? session->token : QStringLiteral("invalid"), {});
    return entry;
}

void CaptureOutbox::retryAll() {
    if (m_running) {
        // Three calls during one run set the same flag and so add one further run, not three.
        m_runAgain = true;
        return;
    }
    if (!m_session())
        return; // a sign-in starts the next run
    m_running = true;
    m_queue = pendingEntries();
    runNext();
}

void CaptureOutbox::runNext() {
    // The loop only passes over entries that cannot be sent now. The first one posted leaves with
    // m_running still set, and its answer calls runNext() again: with A, B, C queued and B in
    // flight, A is posted, then B is skipped and C posted.
    while (!m_queue.isEmpty()) {
        const QString entry = m_queue.takeFirst();
        // Read again for every entry: the user may have changed since the last one was posted.
        const std::optional<SignedIn> session = m_session();
        if (!session)
            break;
        if (m_inFlight.contains(entry))
            continue;
        std::optional<Entry> stored = read(entry);
        if (!stored)
            continue;
        if (stored->owner && *stored->owner != session->userId)
            continue; // waits for its owner's session
        if (!stored->owner) {
            // Once posted for this user it may have arrived in this account (an answer can be lost), so
            // it must never be posted for another: it is this user's from now on.
            stored->owner = session->userId;
            write(entry, *stored);
        }
        post(entry, stored->highlight, session->token, [this] { runNext(); });
        return;
    }
    m_queue.clear();
    // Must be cleared before retryAll() below, which would otherwise just set m_runAgain and
    // return.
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
                // Also emitted for a capture without a file, with an empty name; onFailure() stays
                // silent for one.
                emit delivered(entry);
                if (next)
                    next();
            },
            [this, entry, next](const RestError& error) {
                // Released on failure too, or later runs would skip the entry until the program
                // restarts.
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
    makePrivateFolder(rejectedDir.absolutePath());
    // QFile::rename() does not overwrite, so a file of the same name has to go first.
    QFile::remove(rejectedDir.filePath(entry));
    QFile::rename(m_dir.filePath(entry), rejectedDir.filePath(entry));
    QString base = entry;
    base.chop(kSuffix.size());
    // "X.json" gets "X.reason.txt" beside it, an ending that rejectedEntries() does not list.
    writeAtomically(rejectedDir.filePath(base + QStringLiteral(".reason.txt")), reason.toUtf8() + '\n');
    consoleLine(QStringLiteral("Capture refused by the server, kept in %1: %2")
                    .arg(rejectedDir.filePath(entry), reason));
    emit rejected(entry, reason);
}

// An entry is {"owner": user id or null, "highlight": post body}; older versions wrote the bare body.
bool CaptureOutbox::write(const QString& entry, const Entry& content) {
    const Json file{{"owner", content.owner ? Json(content.owner->toStdString()) : Json(nullptr)},
                    {"highlight", content.highlight}};
    return writeAtomically(m_dir.filePath(entry), QByteArray::fromStdString(file.dump()));
}

std::optional<CaptureOutbox::Entry> CaptureOutbox::read(const QString& entry) {
    QFile file(m_dir.filePath(entry));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // With exceptions off, broken JSON gives a value that is not an object and falls through to
    // moveAside().
    Json content = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (content.is_object() && !content.contains("highlight"))
        return Entry{std::nullopt, std::move(content)};
    if (content.is_object() && content["highlight"].is_object()) {
        // `content` is not const, so a missing "owner" is inserted as null and the entry counts as
        // ownerless.
        const Json& owner = content["owner"];
        if (owner.is_null())
            return Entry{std::nullopt, content["highlight"]};
        if (owner.is_string() && !owner.get<std::string>().empty())
            return Entry{QString::fromStdString(owner.get<std::string>()), content["highlight"]};
    }
    // Not posted to anyone: an entry whose owner cannot be told might not be the signed-in user's.
    moveAside(entry, QStringLiteral("not a readable highlight"));
    return std::nullopt;
}

// Unlike read(), this leaves an unreadable file where it is. An ownerless or unreadable entry
// gives nullopt, which equals no user id, so discardEntriesOf() keeps it.
std::optional<QString> CaptureOutbox::ownerOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const Json content = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!content.is_object() || !content.contains("owner") || !content["owner"].is_string())
        return std::nullopt;
    return QString::fromStdString(content["owner"].get<std::string>());
}

void CaptureOutbox::discardEntriesOf(const QString& userId) {
    if (userId.isEmpty())
        return;
    for (const QString& entry : pendingEntries()) {
        if (ownerOf(m_dir.filePath(entry)) == userId) {
            // A run in progress may still have the entry queued.
            m_queue.removeAll(entry);
            QFile::remove(m_dir.filePath(entry));
        }
    }
    const QDir rejectedDir(m_dir.filePath(kRejected));
    for (const QString& entry : rejectedEntries()) {
        if (ownerOf(rejectedDir.filePath(entry)) != userId)
            continue;
        QString base = entry;
        base.chop(kSuffix.size());
        QFile::remove(rejectedDir.filePath(entry));
        QFile::remove(rejectedDir.filePath(base + QStringLiteral(".reason.txt")));
    }
}

void CaptureOutbox::setRetryInterval(int milliseconds) {
    if (milliseconds <= 0) {
        m_timer->stop();
        return;
    }
    // On a running timer this starts the wait afresh with the new interval.
    m_timer->start(milliseconds);
}

QStringList CaptureOutbox::pendingEntries() const {
    // The fixed-width UTC time in front makes name order capture order, down to the millisecond.
    // QDir::Files leaves out the rejected folder.
    return m_dir.entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
}

QStringList CaptureOutbox::rejectedEntries() const {
    return QDir(m_dir.filePath(kRejected))
        .entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
}
