// One sync of a notes folder against the fake services: which pages it asks for, what it writes and
// what it reports, for a new folder, a later sync, a cursor the server forgot and the failures.
#include "fake_backend.h"
#include "notes/notes_folder.h"
#include "notes/notes_sync.h"
#include "service/user_message.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <variant>

using lumiquill::notes::NotesFolder;
using lumiquill::notes::NotesSync;
using lumiquill::notes::SyncOutcome;
using lumiquill::notes::SyncScope;

namespace {

const QString kAccount = QStringLiteral("user_a");

// All highlights share one date, since these tests look at content and cursors and not at order.
Highlight highlight(const QString& id, const QString& content, const QString& source) {
    Highlight h(id, content, DateTime::utc(2026, 3, 5, 12, 0, 0), source, std::nullopt, std::nullopt, {},
                true, true);
    return h;
}

// With "more" set, the sync has to ask again from this page's cursor; without it, the page is the
// last one.
HighlightChangesPage page(std::vector<HighlightChange> changes, const QString& cursor, bool more = false) {
    return {std::move(changes), cursor, more};
}

// An answer the server did give, but with a failing status; for a connection that never came about
// the test changes the kind afterwards.
RestError statusError(int status) {
    RestError error;
    error.kind = RestError::Kind::Status;
    error.httpStatus = status;
    error.text = QStringLiteral("Exception: failed");
    return error;
}

// A missing file reads as empty and would pass a check that some text is absent, so such checks
// stand after one that another text is present.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestNotesSync : public QObject {
    Q_OBJECT

private slots:
    void init();
    void newFolderReadsEveryPageThenWritesOnce();
    void laterSyncContinuesFromTheCursor();
    void forgottenCursorStartsOver();
    void failureLeavesTheCursor_data();
    void failureLeavesTheCursor();
    void anotherAccountsFolderIsRefusedBeforeAsking();
    void rewriteAllAsksFromTheBeginning();
    void oneSyncAtATime();

private:
    // Starts a sync and answers its requests with `answers` in turn; the outcome, once it ended.
    std::optional<SyncOutcome> sync(const std::vector<std::variant<HighlightChangesPage, RestError>>& answers,
                                    SyncScope scope = SyncScope::Changes, const QString& account = kAccount);
    void firstSync();
    QString cursorOnDisk() const;

    std::unique_ptr<FakeScreenContext> fake_;
    std::unique_ptr<NotesSync> sync_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// Qt Test calls this before each test function and each data row, so no request, cursor or file
// carries over. The services come first because the sync is built on their backend and clock.
void TestNotesSync::init() {
    fake_ = std::make_unique<FakeScreenContext>();
    sync_ = std::make_unique<NotesSync>(fake_->context().backend, fake_->clock);
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Plays the server: waits until the sync has asked, answers that request, and goes on to the next.
// The result is empty if the sync refused to start or did not end in time, so callers check it
// before reading it.
std::optional<SyncOutcome>
TestNotesSync::sync(const std::vector<std::variant<HighlightChangesPage, RestError>>& answers,
                    SyncScope scope, const QString& account) {
    std::optional<SyncOutcome> outcome;
    // Requests of an earlier sync may still be in the list. After firstSync() has made one, this
    // is 1 and the first request of the new sync is entry 1, not 0.
    const qsizetype asked = fake_->rest.changePages.size();
    if (!sync_->start(dir_->path(), account, scope, [&](const SyncOutcome& o) { outcome = o; })) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < qsizetype(answers.size()); ++i) {
        // The i-th request of this sync, unless it ended before asking.
        if (!QTest::qWaitFor([&] { return outcome || fake_->rest.changePages.size() > asked + i; }, 5000) ||
            outcome) {
            break;
        }
        // A copy and not a reference, since answering may lead the sync to ask for the next page,
        // and a growing list can move its entries.
        const Pending<HighlightChangesPage> request = fake_->rest.changePages[asked + i];
        if (const auto* answer = std::get_if<HighlightChangesPage>(&answers[size_t(i)])) {
            request.resolve(*answer);
        } else {
            request.reject(std::get<RestError>(answers[size_t(i)]));
        }
    }
    (void)QTest::qWaitFor([&] { return outcome.has_value(); }, 5000);
    return outcome;
}

// Brings the folder to a known state: Dune.md holding "First." and the cursor c1.
void TestNotesSync::firstSync() {
    const auto outcome =
        sync({page({{QStringLiteral("1"),
                     highlight(QStringLiteral("1"), QStringLiteral("First."), QStringLiteral("Dune"))}},
                   QStringLiteral("c1"))});
    QVERIFY(outcome && outcome->ok);
    // The recorded calls are dropped so that first() and isEmpty() in the tests speak only of the
    // sync that follows.
    fake_->rest.calls.clear();
}

// Loads the folder anew, so this is the saved cursor and not one held by the running sync. A
// failed load returns its error text, which then shows up in the failed comparison.
QString TestNotesSync::cursorOnDisk() const {
    NotesFolder folder(dir_->path());
    QString error;
    return folder.load(&error) ? folder.cursor() : QStringLiteral("unreadable: ") + error;
}

// The pages are put together before anything is written: highlight 2 arrives on the first page, is
// deleted on the second and must not be in the file.
void TestNotesSync::newFolderReadsEveryPageThenWritesOnce() {
    const auto outcome = sync({
        page({{QStringLiteral("1"),
               highlight(QStringLiteral("1"), QStringLiteral("First."), QStringLiteral("Dune"))},
              {QStringLiteral("2"),
               highlight(QStringLiteral("2"), QStringLiteral("Gone."), QStringLiteral("Dune"))}},
             QStringLiteral("c1"), true),
        // The second page deletes one of the first page's highlights and adds another source.
        page({{QStringLiteral("2"), std::nullopt},
              {QStringLiteral("3"),
               highlight(QStringLiteral("3"), QStringLiteral("Genes."), QStringLiteral("Gene"))}},
             QStringLiteral("c2")),
    });
    QVERIFY(outcome);
    QVERIFY2(outcome->ok, qPrintable(outcome->message));
    QCOMPARE(outcome->filesWritten, 2);
    QCOMPARE(outcome->message, QStringLiteral("2 notes updated."));
    const QList<FakeCall> calls = fake_->rest.callsOf(QStringLiteral("fetchHighlightChanges"));
    QCOMPARE(calls.size(), 2);
    // An empty cursor asks from the beginning; the second request then continues from c1, the
    // cursor the first page came with.
    QCOMPARE(calls[0].arguments, (QStringList{QString(), QString::number(NotesSync::kPageSize)}));
    QCOMPARE(calls[1].arguments.first(), QStringLiteral("c1"));
    const QByteArray dune = contentsOf(QDir(dir_->path()).filePath(QStringLiteral("Dune.md")));
    QVERIFY(dune.contains("First."));
    QVERIFY(!dune.contains("Gone."));
    // Only the cursor of the last page is saved.
    QCOMPARE(cursorOnDisk(), QStringLiteral("c2"));
}

// An empty page with an unchanged cursor is a success with a message of its own, not a count of
// zero.
void TestNotesSync::laterSyncContinuesFromTheCursor() {
    firstSync();
    const auto outcome = sync({page({}, QStringLiteral("c1"))});
    QVERIFY(outcome && outcome->ok);
    QCOMPARE(outcome->message, QStringLiteral("Your notes were already up to date."));
    QCOMPARE(fake_->rest.callsOf(QStringLiteral("fetchHighlightChanges")).first().arguments.first(),
             QStringLiteral("c1"));
}

// Status 410 is no failure the first time: the sync drops c1 and asks again with an empty cursor.
// The answer then counts as the whole library, so "First.", which it lacks, must leave the file
// although no deletion was sent for it.
void TestNotesSync::forgottenCursorStartsOver() {
    firstSync();
    // The server forgot c1: everything again from the beginning, and "First." is no longer in the library.
    const auto outcome =
        sync({statusError(410),
              page({{QStringLiteral("4"),
                     highlight(QStringLiteral("4"), QStringLiteral("Fourth."), QStringLiteral("Dune"))}},
                   QStringLiteral("c9"))});
    QVERIFY(outcome);
    QVERIFY2(outcome->ok, qPrintable(outcome->message));
    const QList<FakeCall> calls = fake_->rest.callsOf(QStringLiteral("fetchHighlightChanges"));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].arguments.first(), QStringLiteral("c1"));
    QCOMPARE(calls[1].arguments.first(), QString());
    const QByteArray dune = contentsOf(QDir(dir_->path()).filePath(QStringLiteral("Dune.md")));
    QVERIFY(dune.contains("Fourth."));
    QVERIFY(!dune.contains("First."));
    QCOMPARE(cursorOnDisk(), QStringLiteral("c9"));
}

// Status 0 stands for no HTTP answer at all.
void TestNotesSync::failureLeavesTheCursor_data() {
    QTest::addColumn<int>("failingPage"); // 0: the first request fails, 1: the second
    QTest::addColumn<int>("status");
    QTest::newRow("first page, server error") << 0 << 500;
    QTest::newRow("second page, server error") << 1 << 500;
    QTest::newRow("first page, unreachable") << 0 << 0;
    QTest::newRow("a second 410") << 1 << 410;
}

void TestNotesSync::failureLeavesTheCursor() {
    QFETCH(int, failingPage);
    QFETCH(int, status);
    firstSync();
    RestError error = statusError(status);
    // Without an answer there is no status to report, so the error becomes one of sending, with
    // the network error as its cause.
    if (status == 0) {
        error.kind = RestError::Kind::Sending;
        error.networkError = QNetworkReply::ConnectionRefusedError;
    }
    // The failing answer comes last. For the second page it follows either a good page with "more"
    // set, so that a second request is made, or a first 410. A second 410 has to end the sync, or
    // it would start over without end.
    std::vector<std::variant<HighlightChangesPage, RestError>> answers;
    if (failingPage == 1) {
        // 410 first here: the start-over's own failure ends the sync.
        answers.push_back(status == 410
                              ? std::variant<HighlightChangesPage, RestError>(statusError(410))
                              : page({{QStringLiteral("5"), std::nullopt}}, QStringLiteral("c2"), true));
    }
    answers.push_back(error);
    const auto outcome = sync(answers);
    QVERIFY(outcome);
    QVERIFY(!outcome->ok);
    QCOMPARE(outcome->message, userMessage(error));
    // In the row where page one succeeded with c2, the cursor is still c1: a partly read sync
    // saves nothing, and the next one asks for those changes again.
    QCOMPARE(cursorOnDisk(), QStringLiteral("c1"));
}

// No answers are passed, so the sync has to end by itself. The account is compared with the one in
// the folder before the server is asked for anything.
void TestNotesSync::anotherAccountsFolderIsRefusedBeforeAsking() {
    firstSync();
    const auto outcome = sync({}, SyncScope::Changes, QStringLiteral("user_b"));
    QVERIFY(outcome);
    QVERIFY(!outcome->ok);
    QCOMPARE(outcome->message, QStringLiteral("This folder holds another account's highlights."));
    QVERIFY(fake_->rest.callsOf(QStringLiteral("fetchHighlightChanges")).isEmpty());
}

// The folder has the cursor c1, but continuing from it would bring only newer changes and could
// not restore the deleted Dune.md. This scope therefore asks with an empty cursor and brings the
// removed file back.
void TestNotesSync::rewriteAllAsksFromTheBeginning() {
    firstSync();
    QVERIFY(QFile::remove(QDir(dir_->path()).filePath(QStringLiteral("Dune.md"))));
    const auto outcome =
        sync({page({{QStringLiteral("1"),
                     highlight(QStringLiteral("1"), QStringLiteral("First."), QStringLiteral("Dune"))}},
                   QStringLiteral("c3"))},
             SyncScope::RewriteAll);
    QVERIFY(outcome && outcome->ok);
    QCOMPARE(fake_->rest.callsOf(QStringLiteral("fetchHighlightChanges")).first().arguments.first(),
             QString());
    QVERIFY(contentsOf(QDir(dir_->path()).filePath(QStringLiteral("Dune.md"))).contains("First."));
}

// A second start is refused while the first waits for its answer, so two syncs cannot write to the
// folder at once. The callback may be empty.
void TestNotesSync::oneSyncAtATime() {
    QVERIFY(sync_->start(dir_->path(), kAccount, SyncScope::Changes, {}));
    QVERIFY(sync_->running());
    QVERIFY(!sync_->start(dir_->path(), kAccount, SyncScope::Changes, {}));
    // The request may come only after the event loop has run, hence the waiting comparison.
    QTRY_COMPARE(fake_->rest.changePages.size(), 1);
    fake_->rest.changePages.last().resolve(page({}, QStringLiteral("c1")));
    // Waits for the end, so that the sync is not still at work when the test returns.
    QTRY_VERIFY(!sync_->running());
}

// The waits need an event loop, which QCoreApplication provides without a GUI.
QTEST_GUILESS_MAIN(TestNotesSync)
#include "tst_notes_sync.moc"
