// When the notes folder is synced: only while it is switched on and someone is signed in; a burst of
// changes costs one sync; a change during a sync brings one more after it; the choice and the last outcome
// survive a restart.
#include "app/notes_folder_scheduler.h"
#include "fake_backend.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

identity::User reader() {
    identity::User user;
    user.id = QStringLiteral("user_1");
    return user;
}

// A page without changes. One such answer is enough to end a sync: the cases see running turn
// false after it with no further request.
HighlightChangesPage emptyPage() {
    return {{}, QStringLiteral("c1"), false};
}

} // namespace

class TestNotesFolderScheduler : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void nothingWhileOffOrSignedOut();
    void choosingAFolderSyncsAndKeepsTheOutcome();
    void aBurstOfChangesIsOneSync();
    void aChangeDuringASyncRunsOnceMoreAfterIt();

private:
    std::unique_ptr<NotesFolderScheduler> scheduler();
    // Each sync in these cases asks for one page, so the number of page requests is the number of
    // syncs started.
    qsizetype requests() const { return fake_->rest.changePages.size(); }
    // Answers the newest request, so a request has to exist first; the cases wait for the count or
    // the running flag before calling it.
    void answerLast() { fake_->rest.changePages.last().resolve(emptyPage()); }

    QTemporaryDir notes_;
    std::unique_ptr<FakeScreenContext> fake_;
};

void TestNotesFolderScheduler::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // Default-constructed QSettings picks its store by these two names, so they have to be set
    // before init() calls clear(), which then empties this test's settings only.
    QCoreApplication::setOrganizationName(QStringLiteral("LumiquillTest"));
    QCoreApplication::setApplicationName(QStringLiteral("NotesFolderScheduler"));
    QVERIFY(notes_.isValid());
}

void TestNotesFolderScheduler::init() {
    // The chosen folder is persistent; without clearing it, a case would start with the previous
    // one's folder already set.
    QSettings().clear();
    fake_ = std::make_unique<FakeScreenContext>();
    fake_->identity.signInAs(reader());
}

// The scheduler works on objects inside fake_, so each case keeps it in a local that is gone
// before init() replaces fake_. The small first timing lets a 100 ms wait show whether a sync
// follows a change.
std::unique_ptr<NotesFolderScheduler> TestNotesFolderScheduler::scheduler() {
    return std::make_unique<NotesFolderScheduler>(fake_->context().backend, fake_->identity, fake_->clock,
                                                  fake_->context().events,
                                                  NotesFolderScheduler::Timing{20, 60 * 60 * 1000});
}

void TestNotesFolderScheduler::nothingWhileOffOrSignedOut() {
    const auto notes = scheduler();
    fake_->highlightUpdate.add();
    QTest::qWait(100);
    QCOMPARE(requests(), 0); // no folder chosen
    notes->setFolder(notes_.path());
    QTRY_COMPARE(requests(), 1);
    // The sync is answered and finished before switching off, so the count after the next change
    // can only grow through a new sync.
    answerLast();
    QTRY_VERIFY(!notes->status().running);
    notes->setEnabled(false);
    fake_->highlightUpdate.add();
    QTest::qWait(100);
    QCOMPARE(requests(), 1);
    notes->setEnabled(true); // switching on syncs at once
    QTRY_COMPARE(requests(), 2);
    answerLast();
    QTRY_VERIFY(!notes->status().running);
    fake_->identity.signOut();
    fake_->highlightUpdate.add();
    QTest::qWait(100);
    QCOMPARE(requests(), 2);
}

void TestNotesFolderScheduler::choosingAFolderSyncsAndKeepsTheOutcome() {
    {
        const auto notes = scheduler();
        notes->setFolder(notes_.path());
        QCOMPARE(notes->status().folder, notes_.path());
        QVERIFY(notes->status().enabled);
        // The sync starts some time after setFolder() returns, so its start is awaited before the
        // answer is given.
        QTRY_VERIFY(notes->status().running);
        answerLast();
        QTRY_VERIFY(!notes->status().running);
        QVERIFY(notes->status().lastSyncOk);
        QCOMPARE(notes->status().lastMessage, QStringLiteral("Your notes were already up to date."));
    }
    // The first scheduler was destroyed with its scope, so folder, switch and outcome can only
    // come from what it stored. The fake clock has not moved, which makes the exact time
    // comparison possible.
    const auto restarted = scheduler();
    const NotesFolderSync::Status status = restarted->status();
    QCOMPARE(status.folder, notes_.path());
    QVERIFY(status.enabled);
    QVERIFY(status.lastSyncOk);
    QVERIFY(status.lastSyncAt);
    QCOMPARE(status.lastSyncAt->microsecondsSinceEpoch(), fake_->clock.now().microsecondsSinceEpoch());
}

void TestNotesFolderScheduler::aBurstOfChangesIsOneSync() {
    const auto notes = scheduler();
    notes->setFolder(notes_.path());
    QTRY_COMPARE(requests(), 1);
    answerLast();
    QTRY_VERIFY(!notes->status().running);
    // Three triggers by three routes arrive in a row; the count goes from 1 to 2, not to 4. The
    // wait after the answer would reveal a delayed extra sync.
    fake_->highlightUpdate.add();
    fake_->highlightChanged.add(Highlight(QStringLiteral("1"), QStringLiteral("x"), DateTime(), std::nullopt,
                                          std::nullopt, std::nullopt, {}, true, true));
    notes->noteLibraryChange();
    QTRY_COMPARE(requests(), 2);
    answerLast();
    QTest::qWait(100);
    QCOMPARE(requests(), 2);
}

void TestNotesFolderScheduler::aChangeDuringASyncRunsOnceMoreAfterIt() {
    const auto notes = scheduler();
    notes->setFolder(notes_.path());
    QTRY_COMPARE(requests(), 1);
    // Both the noted change and the explicit request arrive while the first sync is unanswered.
    // They add no request now and together cost one afterwards, so the total ends at 2, not 3.
    notes->noteLibraryChange();
    notes->syncNow();
    QTest::qWait(100);
    QCOMPARE(requests(), 1); // one at a time
    answerLast();
    QTRY_COMPARE(requests(), 2);
    answerLast();
    QTest::qWait(100);
    QCOMPARE(requests(), 2);
}

QTEST_GUILESS_MAIN(TestNotesFolderScheduler)
#include "tst_notes_folder_scheduler.moc"
