/*
 * Runs lumiquill-server as a child process and connects tests to it. start() returns an empty
 * string on success and an error text otherwise; on success it stores the port that baseUrl(),
 * publishableKey(), useAsBackend() and signUpNewUser() build on, so it comes first. The port and
 * data folder outlast stop(), so a later start() brings the server back at the same address with
 * the same folder.
 */
#include "test_server.h"

#include "core/environment.h"
#include "identity/identity_client.h"
#include "platform/memory_secure_store.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

TestServer::TestServer() {
    // start() searches standard output for the port while output() reports standard error, so the
    // two must not be merged.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

TestServer::~TestServer() {
    stop();
}

void TestServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Asks politely first and kills after five seconds. The last wait lets the process end before
    // a restart or the removal of the data folder.
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

QString TestServer::start(quint16 port) {
    const QString program =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("LUMIQUILL_SERVER"));
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return QStringLiteral("lumiquill-server is not built (LUMIQUILL_SERVER=%1)").arg(program);
    if (!m_dataDir.isValid())
        return QStringLiteral("no temporary data folder");

    // With port 0 the first time the server picks a free one; either way it names it in its first line.
    if (port != 0)
        m_port = port;
    m_process.start(program,
                    QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                                QStringLiteral("--data-dir"), m_dataDir.path()} +
                        m_extraArguments);
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("lumiquill-server did not start: %1").arg(m_process.errorString());

    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    // Collected over all reads, since the line may arrive in pieces. A wait that fails, because
    // the process ended or time ran out, leaves the loop for the error below.
    QByteArray seen;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        seen += m_process.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(seen));
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            return {};
        }
    }
    return QStringLiteral("lumiquill-server did not report its port; output: %1 %2")
        .arg(QString::fromUtf8(seen), output());
}

QUrl TestServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QString TestServer::publishableKey() const {
    return publishableKeyFor(m_port);
}

QString TestServer::publishableKeyFor(quint16 port) {
    // The key carries the host, ended by '$', in base64. For port 40123 that is 16 bytes, giving
    // 22 characters and "==", which is left off.
    const QByteArray host = QStringLiteral("127.0.0.1:%1$").arg(port).toLatin1();
    return QStringLiteral("pk_test_") +
           QString::fromLatin1(host.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

QString TestServer::output() const {
    // Reading drains the channel, so each call returns only what arrived since the one before.
    return QString::fromUtf8(const_cast<QProcess&>(m_process).readAllStandardError());
}

void TestServer::useAsBackend() const {
    // The rest of the packaged file (the support address) stays as the program has it.
    QFile packaged(QStringLiteral(":/.env"));
    // The added line break keeps API_HOST off the file's last line when that has no line end.
    QByteArray text = packaged.open(QIODevice::ReadOnly) ? packaged.readAll() + '\n' : QByteArray();
    text += ("API_HOST=" + baseUrl().toString() + "\nCLERK_PK=" + publishableKey() + "\n").toUtf8();
    Environment::loadForTesting(text);
}

std::unique_ptr<identity::IdentityClient>
TestServer::signUpNewUser(const QString& emailPrefix, int timeoutMs,
                          std::shared_ptr<SecureStore> store) const {
    auto client = std::make_unique<identity::IdentityClient>(
        publishableKey(), store ? std::move(store) : std::make_shared<MemorySecureStore>());
    client->start();
    // qWaitFor() keeps the event loop running so the client can make progress. Each of the two
    // waits has the full timeout, so the call may take twice timeoutMs.
    if (!QTest::qWaitFor([&] { return client->isReady(); }, timeoutMs))
        return nullptr;
    // Twelve hex digits of a fresh UUID keep repeated sign-ups with one prefix from colliding in
    // the same data folder.
    const QString email = QStringLiteral("%1-%2@example.com")
                              .arg(emailPrefix, QUuid::createUuid().toString(QUuid::Id128).left(12));
    bool done = false;
    client->signUp(email, QStringLiteral("correct horse battery staple"), nullptr,
                   [&](const auto&) { done = true; });
    // The callback alone is not enough: callers get a client that is signed in and already holds a
    // token.
    if (!QTest::qWaitFor([&] { return done && client->isSignedIn() && client->lastActiveToken(); },
                         timeoutMs))
        return nullptr;
    return client;
}
