// `lumiquill --sync-notes DIR` as a script runs it: the real entry point (the end-to-end harness, whose
// keyring is a file the test signed a user into) against lumiquill-server, no display. The first run writes a
// note per source, a later one follows a new, an edited and a deleted highlight and keeps what the reader
// wrote; without a session or a server it fails with one line and a non-zero exit code.
#include "await_pending.h"
#include "file_secure_store.h"
#include "identity/identity_client.h"
#include "service/highlight_rest_service.h"
#include "test_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kTimeoutMs = 60000; // a sign-up's password hashing and a start are slow under sanitizers

// Without a source the field is sent as JSON null rather than left out.
Json newHighlight(const QString& content, const std::optional<QString>& source) {
    return Json{{"content", content.toStdString()},
                {"createdDate", "2026-03-05T12:00:00"},
                {"source", source ? Json(source->toStdString()) : Json(nullptr)},
                {"comment", nullptr},
                {"tags", Json::array({"e2e"})}};
}

// A file that cannot be opened reads as empty, so a check that some text is absent would also pass
// for a missing note; pair it with a check for text that must be there.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run {
    // Stays -1 for a run that crashed or was killed, a value that none of the expected exit codes
    // 0, 1 and 2 can match.
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TestNotesSyncE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void syncsIntoTheFolderAndFollowsChanges();
    void failsWithOneLine_data();
    void failsWithOneLine();

private:
    Run syncNotes(const QString& folder, const QProcessEnvironment& extra = {});
    QString idOf(const QString& content);
    void write(const Json& highlight);

    // Declared first and so destroyed last, after the user and the client that talk to it.
    TestServer server_;
    QTemporaryDir dir_;
    QString keyring_;
    std::unique_ptr<identity::IdentityClient> user_;
    std::unique_ptr<HighlightRestClient> highlights_;
};

void TestNotesSyncE2e::initTestCase() {
    LUMIQUILL_START_TEST_SERVER(server_);
    // The highlight client below is constructed without an address, so the server has to be made
    // the backend before that.
    server_.useAsBackend();
    QVERIFY(dir_.isValid());
    keyring_ = dir_.filePath(QStringLiteral("keyring.json"));
    // The sign-up stores its session in the keyring file. The child process is given the same path
    // and so finds this user signed in.
    user_ = server_.signUpNewUser(QStringLiteral("notes"), kTimeoutMs,
                                  std::make_shared<FileSecureStore>(keyring_));
    QVERIFY(user_);
    highlights_ = std::make_unique<HighlightRestClient>();
}

Run TestNotesSyncE2e::syncNotes(const QString& folder, const QProcessEnvironment& extra) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With both display variables removed, a run that needed a display could not pass on a
    // developer's desktop by accident.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("LUMIQUILL_TEST_ENV"),
                       QStringLiteral("API_HOST=%1\nCLERK_PK=%2\n")
                           .arg(server_.baseUrl().toString(), server_.publishableKey()));
    environment.insert(QStringLiteral("LUMIQUILL_TEST_KEYRING_FILE"), keyring_);
    // Settings and the single-instance folder of this run only.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    // Copied last so that the caller's values win: failsWithOneLine() replaces the keyring path
    // and the server address this way.
    for (const QString& key : extra.keys()) {
        environment.insert(key, extra.value(key));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMIQUILL_E2E_APP), {QStringLiteral("--sync-notes"), folder});
    // A run that hangs is killed and then waited for, so the process has ended before its output
    // is read. A killed process does not count as a normal exit and is reported as -1.
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void TestNotesSyncE2e::write(const Json& highlight) {
    // The token is dereferenced unchecked, so the user must be signed in. A failed check returns
    // from this helper only, not from the calling case.
    const auto settled = awaitPending(highlights_->insertHighlight(*user_->lastActiveToken(), highlight));
    QVERIFY2(settled.ok(), qPrintable(settled.errorText()));
}

// Reads the change list from its beginning, in one page of up to 1000, and returns the id of the
// first highlight with exactly this content, or an empty string when the request fails or nothing
// matches. A change may carry no highlight, so that is tested first.
QString TestNotesSyncE2e::idOf(const QString& content) {
    const auto page =
        awaitPending(highlights_->fetchHighlightChanges(*user_->lastActiveToken(), std::nullopt, 1000));
    if (!page.ok()) {
        return {};
    }
    for (const HighlightChange& change : page.value->changes) {
        if (change.highlight && change.highlight->content == content) {
            return change.id;
        }
    }
    return {};
}

void TestNotesSyncE2e::syncsIntoTheFolderAndFollowsChanges() {
    write(newHighlight(QStringLiteral("The first passage of Dune."), QStringLiteral("Dune")));
    write(newHighlight(QStringLiteral("A passage to be edited."), QStringLiteral("Dune")));
    write(newHighlight(QStringLiteral("A passage about genes."), QStringLiteral("The Selfish Gene")));
    write(newHighlight(QStringLiteral("A passage to be deleted."), QStringLiteral("The Selfish Gene")));
    const QString notes = dir_.filePath(QStringLiteral("notes"));
    QVERIFY(QDir().mkpath(notes));

    Run run = syncNotes(notes);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(QStringLiteral("notes synced")), qPrintable(run.out));
    const QString dune = QDir(notes).filePath(QStringLiteral("Dune.md"));
    const QString gene = QDir(notes).filePath(QStringLiteral("The Selfish Gene.md"));
    QVERIFY(contentsOf(dune).contains("The first passage of Dune."));
    QVERIFY(contentsOf(gene).contains("A passage to be deleted."));
    // Looked up before the edit, because idOf() searches by content and the old text is gone
    // afterwards.
    const QString editedId = idOf(QStringLiteral("A passage to be edited."));
    // The note carries each highlight's id as a marker: an id of 42 would appear as ^lq-42.
    QVERIFY(contentsOf(dune).contains(("^lq-" + editedId).toUtf8()));

    // The reader writes below the block; the library changes on the server.
    const QByteArray readersText = "\n## My thoughts\nSpice, *everywhere*.\n";
    {
        // The inner scope closes the file, so the appended text is on disk before the next run
        // reads the note.
        QFile file(dune);
        QVERIFY(file.open(QIODevice::Append));
        file.write(readersText);
    }
    write(newHighlight(QStringLiteral("A new passage of Dune."), QStringLiteral("Dune")));
    const auto edited = awaitPending(highlights_->updateHighlight(
        *user_->lastActiveToken(), editedId,
        highlightFieldsBody(QStringLiteral("An edited passage."), QStringLiteral("Dune"), std::nullopt, {})));
    QVERIFY2(edited.ok(), qPrintable(edited.errorText()));
    const auto deleted = awaitPending(highlights_->deleteHighlight(
        *user_->lastActiveToken(), idOf(QStringLiteral("A passage to be deleted."))));
    QVERIFY2(deleted.ok(), qPrintable(deleted.errorText()));

    // Uses the same folder, keyring and settings as the first run, so it has to follow one new,
    // one edited and one deleted highlight.
    run = syncNotes(notes);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    const QByteArray duneAfter = contentsOf(dune);
    QVERIFY(duneAfter.contains("A new passage of Dune."));
    QVERIFY(duneAfter.contains("An edited passage."));
    QVERIFY(!duneAfter.contains("A passage to be edited."));
    // The new passage has to go in above the reader's text, which must remain the unchanged end of
    // the file.
    QVERIFY(duneAfter.endsWith(readersText));
    QVERIFY(!contentsOf(gene).contains("A passage to be deleted."));
    QVERIFY(contentsOf(gene).contains("A passage about genes."));
}

// No code here writes empty.json, so that run finds no session and exits with 2. The second row
// has a valid session but an address that does not answer, and exits with 1. An empty apiHost
// keeps the running test server.
void TestNotesSyncE2e::failsWithOneLine_data() {
    QTest::addColumn<QString>("keyring");
    QTest::addColumn<QString>("apiHost");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("nobody signed in") << "empty.json" << QString() << 2 << "nobody is signed in";
    QTest::newRow("server unreachable") << "keyring.json"
                                        << "http://127.0.0.1:9" << 1 << "could not be reached";
}

void TestNotesSyncE2e::failsWithOneLine() {
    QFETCH(QString, keyring);
    QFETCH(QString, apiHost);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LUMIQUILL_TEST_KEYRING_FILE"), dir_.filePath(keyring));
    if (!apiHost.isEmpty()) {
        // Both the API and the sign-in service at a port nobody listens on.
        const QUrl url(apiHost);
        extra.insert(QStringLiteral("LUMIQUILL_TEST_ENV"),
                     QStringLiteral("API_HOST=%1\nCLERK_PK=%2\n")
                         .arg(apiHost, TestServer::publishableKeyFor(url.port())));
    }
    const Run run = syncNotes(dir_.filePath(QStringLiteral("notes")), extra);
    QCOMPARE(run.exitCode, exitCode);
    // A failing run leaves standard output empty; the message is looked for in the last line of
    // standard error, so earlier lines there do not matter.
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    const QStringList lines = run.err.trimmed().split(QLatin1Char('\n'));
    QVERIFY2(lines.last().contains(says), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestNotesSyncE2e)
#include "tst_notes_sync_e2e.moc"
