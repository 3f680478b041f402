/*
 * Drives NotesFolder through load(), replaceAll() and applyChanges() in temporary directories,
 * then checks the Markdown files, the reported outcome and the cursor. Tests that need existing
 * notes call writeLibrary() first and then open a second NotesFolder on the same path, so what
 * that one knows has come from disk and not from memory. load() precedes the write calls
 * throughout. blockIds() reduces a folder to a map of file to highlight ids, which lets a table
 * row state a whole expected folder, and the day passed to highlight() decides where an id stands
 * in its block.
 */
#include "notes/managed_block.h"
#include "notes/notes_folder.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace lumiquill::notes;
using Changes = std::vector<HighlightChange>;
using BlockIds = QMap<QString, QString>; // file -> the ids of its block, in order, joined by blanks
// Test columns hold their values as registered meta-types. The aliases also keep the comma of
// QMap<QString, QString> out of the macro call, where it would split the argument in two.
Q_DECLARE_METATYPE(Changes)
Q_DECLARE_METATYPE(BlockIds)

namespace {

// Owner of the folders written here; a write under another id has to be refused.
const QString Account = QStringLiteral("user_1");

// The day is a day of March 2024 and is what orders highlights within a file. Empty content
// becomes "Passage <id>", so tests that only care about order need not invent a text, and the same
// id gives the same text each time.
Highlight highlight(const QString& id, std::optional<QString> source, int day, const QString& content = {},
                    std::optional<QString> comment = {}, QStringList tags = {}) {
    return Highlight(id, content.isEmpty() ? QStringLiteral("Passage %1").arg(id) : content,
                     DateTime::utc(2024, 3, day, 9), std::move(source), std::move(comment), std::nullopt,
                     std::move(tags), true, true);
}

// The id is dereferenced unchecked, so the highlight must have one; highlight() sets it.
HighlightChange upsert(const Highlight& h) {
    return {*h.id, h};
}
// A change without a highlight stands for a deletion; only the id is left to find it by.
HighlightChange removal(const QString& id) {
    return {id, std::nullopt};
}

// A: a1 (1 March), a2 (3 March); B: b1 (2 March).
std::vector<Highlight> library() {
    // The sources are interleaved on purpose: a write has to gather a1 and a2 into one file
    // although b1 stands between them.
    const QString a = QStringLiteral("Book A");
    const QString b = QStringLiteral("Book B");
    return {highlight("a1", a, 1), highlight("b1", b, 2), highlight("a2", a, 3)};
}

// A file that cannot be opened yields "(missing)" and not an empty array, so a comparison tells an
// absent file from an empty one.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    // Opening a file for writing does not create its parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every Markdown file of the folder with the ids of its block, in order ("-" for a file without one).
BlockIds blockIds(const QString& folder) {
    // The iterator includes hidden entries and subfolders, so a file that a write put in an
    // unexpected place makes the comparison fail instead of going unnoticed. Keys are paths
    // relative to the folder, such as "Books/2024/Book A.md".
    BlockIds ids;
    // Needs a blank right before the caret and the id at the end of the line: "2024-03-04 ^lq-h1"
    // gives "h1", while the escaped "see \^lq-h2" in a comment gives nothing because a backslash
    // precedes the caret. The optional \r admits CRLF files without becoming part of the id, and
    // the multiline option lets $ match at each line end.
    static const QRegularExpression blockId(QStringLiteral("\\s\\^lq-(\\S+)\\r?$"),
                                            QRegularExpression::MultilineOption);
    QDirIterator it(folder, {QStringLiteral("*.md")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray text = readBytes(it.next());
        const std::optional<BlockSpan> span = findBlock(text);
        QStringList found;
        auto matches =
            blockId.globalMatch(QString::fromUtf8(text.mid(span ? span->begin : 0, span ? span->end : 0)));
        while (matches.hasNext()) {
            found.append(matches.next().captured(1));
        }
        // An empty string and "-" mean different things: a block whose last highlight has gone
        // gives "", a file in which findBlock() finds no block gives "-".
        ids.insert(QDir(folder).relativeFilePath(it.filePath()),
                   span ? found.join(u' ') : QStringLiteral("-"));
    }
    return ids;
}

// Asks for the effective user, since that identity and not the real one decides file access.
bool isRoot() {
    return ::geteuid() == 0;
}

} // namespace

// The writer on real folders: a library written, then changed, with the files compared before and after.
class TestNotesFolder : public QObject {
    Q_OBJECT

private slots:
    void writesTheFormat();
    void appliesChanges_data();
    void appliesChanges();
    void keepsTheReadersText_data();
    void keepsTheReadersText();
    void leavesAFileWithoutMarkersAlone();
    void followsARenamedFile_data();
    void followsARenamedFile();
    void deletedFileStaysDeletedUntilAskedFor();
    void sourcesWithOneFileName();
    void unchangedFileIsNotWritten();
    void failedWriteKeepsTheCursor_data();
    void failedWriteKeepsTheCursor();
    void refusesAFolderItCannotUse_data();
    void refusesAFolderItCannotUse();
    void refusesAnotherAccountsFolder();

private:
    // A folder holding library() at cursor "1".
    void writeLibrary(const QTemporaryDir& dir) {
        // The folder object ends with this method, so the caller has to load its own and depends
        // on what was saved.
        NotesFolder folder(dir.path());
        QString error;
        QVERIFY2(folder.load(&error), qPrintable(error));
        // Leaves Book A.md with "a1 a2" and Book B.md with "b1", the starting point that the
        // expected values of the other tests build on.
        const FolderWriteOutcome outcome = folder.replaceAll(library(), QStringLiteral("1"), Account, false);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
    }
};

// Compares whole files byte by byte, so a change of a blank line, a date format or the order of
// the front matter shows up here.
void TestNotesFolder::writesTheFormat() {
    QTemporaryDir dir;
    NotesFolder folder(dir.path());
    QVERIFY(folder.load(nullptr));
    // A folder that was never written loads without error and has an empty cursor.
    QCOMPARE(folder.cursor(), QString());
    // h2 comes before h1 in the list but is a day later, so the file must turn them round. A
    // missing source (n1) and an empty one (n2) must end up in the same file.
    const std::vector<Highlight> all = {
        highlight("h2", QStringLiteral("The \"Selfish\" Gene"), 5, QStringLiteral("Second."), {},
                  {QStringLiteral("to read"), QStringLiteral("biology")}),
        highlight("h1", QStringLiteral("The \"Selfish\" Gene"), 4,
                  QStringLiteral("First line,\n\nlast line."), QStringLiteral("> not a quote\nsee ^lq-h2"),
                  {}),
        highlight("n1", std::nullopt, 6),
        highlight("n2", QStringLiteral(""), 7),
    };
    const FolderWriteOutcome outcome = folder.replaceAll(all, QStringLiteral("7"), Account, false);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    // The quotes of the title are dropped from the file name but kept, escaped, in the front
    // matter below.
    QCOMPARE(outcome.written, QStringList({QStringLiteral("The Selfish Gene.md"),
                                           QStringLiteral("Highlights without a source.md")}));
    // The empty line inside h1 becomes a bare ">" so that the quote stays in one piece. In the
    // comment, the leading ">" and the "^lq-h2" are escaped; otherwise the first would read as a
    // quote and the second as the id of another highlight. The tag "to read" is joined with a
    // hyphen, as a blank would end the tag.
    const QByteArray book = R"(---
source: "The \"Selfish\" Gene"
lumiquill-source: "The \"Selfish\" Gene"
---

<!-- lumiquill:begin -->
> First line,
>
> last line.

\> not a quote
see \^lq-h2
2024-03-04 ^lq-h1

> Second.

2024-03-05 · #to-read #biology ^lq-h2
<!-- lumiquill:end -->
)";
    QCOMPARE(readBytes(dir.filePath("The Selfish Gene.md")), book);
    // Without a source there is no "source" line at all, and "lumiquill-source" is null, unquoted,
    // so it differs from a book that is called "null".
    const QByteArray noSource = R"(---
lumiquill-source: null
---

<!-- lumiquill:begin -->
> Passage n1

2024-03-06 ^lq-n1

> Passage n2

2024-03-07 ^lq-n2
<!-- lumiquill:end -->
)";
    QCOMPARE(readBytes(dir.filePath("Highlights without a source.md")), noSource);

    // A second object proves that cursor and account were saved and not just kept in memory.
    NotesFolder again(dir.path());
    QVERIFY(again.load(nullptr));
    QCOMPARE(again.cursor(), QStringLiteral("7"));
    QCOMPARE(again.accountId(), Account);
}

// Each row starts from the library of writeLibrary(), "a1 a2" and "b1". The "written" column lists
// only files whose content has to change, in alphabetical order because the test sorts the outcome
// before comparing.
void TestNotesFolder::appliesChanges_data() {
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<BlockIds>("expected");
    QTest::addColumn<QStringList>("written");
    const QString a = QStringLiteral("Book A");
    const QString b = QStringLiteral("Book B");
    const QString aFile = QStringLiteral("Book A.md");
    const QString bFile = QStringLiteral("Book B.md");

    // Day 2 lies between a1 (day 1) and a2 (day 3), so a0 goes in the middle, not at the end.
    QTest::newRow("new, in date order") << Changes{upsert(highlight("a0", a, 2))}
                                        << BlockIds{{aFile, "a1 a0 a2"}, {bFile, "b1"}} << QStringList{aFile};
    // Moving a1 from day 1 to day 9 puts it behind a2 on day 3: an edit can change the position as
    // well as the text.
    QTest::newRow("edited, moving later") << Changes{upsert(highlight("a1", a, 9, QStringLiteral("Edited")))}
                                          << BlockIds{{aFile, "a2 a1"}, {bFile, "b1"}} << QStringList{aFile};
    QTest::newRow("deleted") << Changes{removal("a2")} << BlockIds{{aFile, "a1"}, {bFile, "b1"}}
                             << QStringList{aFile};
    // The change names only the new source, so the writer has to know where b1 was and take it out
    // there. Book B.md stays, with an empty block, and both files count as written.
    QTest::newRow("moved to another source")
        << Changes{upsert(highlight("b1", a, 2))} << BlockIds{{aFile, "a1 b1 a2"}, {bFile, ""}}
        << QStringList{aFile, bFile};
    QTest::newRow("a new source") << Changes{upsert(highlight("c1", QStringLiteral("Book C"), 1))}
                                  << BlockIds{{aFile, "a1 a2"}, {bFile, "b1"}, {"Book C.md", "c1"}}
                                  << QStringList{QStringLiteral("Book C.md")};
    // Changes to one id apply in order and the last one wins; since a9 is gone by the end, Book
    // A.md has nothing new and is not written.
    QTest::newRow("added, then deleted") << Changes{upsert(highlight("a9", a, 9)), removal("a9")}
                                         << BlockIds{{aFile, "a1 a2"}, {bFile, "b1"}} << QStringList{};
    // Deleting an unknown id is no error, because a change may concern a highlight the folder
    // never held.
    QTest::newRow("deleting what was never there")
        << Changes{removal("zz")} << BlockIds{{aFile, "a1 a2"}, {bFile, "b1"}} << QStringList{};
}

void TestNotesFolder::appliesChanges() {
    QFETCH(Changes, changes);
    QFETCH(BlockIds, expected);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    writeLibrary(dir);

    NotesFolder folder(dir.path());
    QVERIFY(folder.load(nullptr));
    FolderWriteOutcome outcome = folder.applyChanges(changes, QStringLiteral("2"), Account);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(blockIds(dir.path()), expected);
    // The order in which files are written is not under test here, so it is evened out first.
    outcome.written.sort();
    QCOMPARE(outcome.written, written);
    // The cursor advances even in the rows where no file is written; otherwise the same changes
    // would be asked for again.
    QCOMPARE(folder.cursor(), QStringLiteral("2"));

    // The same changes again (as after a failure) change nothing.
    outcome = folder.applyChanges(changes, QStringLiteral("2"), Account);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.written, QStringList());
    QCOMPARE(blockIds(dir.path()), expected);
}

// The two columns are the bytes around the block, which a write must hand back exactly; the test
// itself puts the markers and the block between them.
void TestNotesFolder::keepsTheReadersText_data() {
    QTest::addColumn<QByteArray>("before"); // up to the begin marker
    QTest::addColumn<QByteArray>("after");  // from the end marker on
    const QByteArray front = "---\nsource: \"Book A\"\nlumiquill-source: \"Book A\"\n---\n";
    QTest::newRow("above the block") << front + "\nMy thoughts on A.\n\n" << QByteArray("\n");
    // The text ends without a line end, and a write must not add one.
    QTest::newRow("below, without a final line end") << front + "\n"
                                                     << QByteArray("\n\n## Later\nStill thinking");
    // The reader has added keys and swapped the two existing ones, so the file must still be
    // matched to its source without relying on the position of a line.
    QTest::newRow("front matter the reader extended")
        << QByteArray("---\naliases: [A]\nlumiquill-source: \"Book A\"\nsource: \"Book A\"\ntags: [x]\n---\n")
        << QByteArray("\n");
    // The copy is needed because replace() changes the array it is called on, and "front" is
    // const.
    QTest::newRow("CRLF throughout") << QByteArray(front).replace("\n", "\r\n") + "\r\nAbove.\r\n"
                                     << QByteArray("\r\nBelow.\r\n");
}

void TestNotesFolder::keepsTheReadersText() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    writeLibrary(dir);
    const QString path = dir.filePath("Book A.md");
    // Taken from the end of "before", so the rebuilt block uses the same line ends as the text
    // around it.
    const QByteArray lineEnd = before.endsWith("\r\n") ? "\r\n" : "\n";
    // The reader's own text around a block that still holds a1 and a2 as written.
    const QByteArray written = readBytes(path);
    const std::optional<BlockSpan> span = findBlock(written);
    QVERIFY(span);
    // The span leaves out the markers themselves, which is why they are put back around the block
    // below.
    QByteArray block = written.mid(span->begin, span->end - span->begin);
    block.replace("\n", lineEnd);
    writeBytes(path, before + BeginMarker + lineEnd + block + EndMarker + after);

    NotesFolder folder(dir.path());
    QVERIFY(folder.load(nullptr));
    // One highlight added and one removed make sure the block really is rewritten; from "a1 a2" it
    // becomes "a1 a0". Without a change the file could be left as it is and the test would prove
    // nothing.
    const FolderWriteOutcome outcome = folder.applyChanges(
        {upsert(highlight("a0", QStringLiteral("Book A"), 2)), removal("a2")}, QStringLiteral("2"), Account);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));

    const QByteArray text = readBytes(path);
    QVERIFY2(text.startsWith(before + BeginMarker + lineEnd), text.constData());
    QVERIFY2(text.endsWith(EndMarker + after), text.constData());
    QCOMPARE(blockIds(dir.path()).value("Book A.md"), QStringLiteral("a1 a0"));
    // Each "\n" has to belong to a full line end. In the CRLF row a single bare "\n" from the
    // writer would make the first count larger than the second.
    QCOMPARE(text.count("\n"), text.count(lineEnd));
}

// Once a marker is gone, the writer cannot tell where its own text ends and the reader's begins,
// so it must leave the file as it is.
void TestNotesFolder::leavesAFileWithoutMarkersAlone() {
    QTemporaryDir dir;
    writeLibrary(dir);
    const QString path = dir.filePath("Book A.md");
    // Removes only the end marker; the begin marker and the ids are still there.
    const QByteArray mine = readBytes(path).replace(EndMarker, "My own ending.");
    writeBytes(path, mine);

    NotesFolder folder(dir.path());
    QVERIFY(folder.load(nullptr));
    const FolderWriteOutcome outcome = folder.applyChanges(
        {upsert(highlight("a0", QStringLiteral("Book A"), 2))}, QStringLiteral("2"), Account);
    // Skipping the file is not a failure: the outcome is ok, and a note naming the file tells the
    // reader why it was not updated.
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.written, QStringList());
    QCOMPARE(outcome.notes.size(), 1);
    QVERIFY(outcome.notes.first().contains(QStringLiteral("Book A.md")));
    QCOMPARE(readBytes(path), mine);
}

// An empty "written" list means that the writer treats the file as deleted and does not create a
// new one.
void TestNotesFolder::followsARenamedFile_data() {
    QTest::addColumn<QString>("movedTo");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("renamed") << "My notes on A.md" << QStringList{"My notes on A.md"};
    QTest::newRow("moved into a subfolder") << "Books/2024/Book A.md" << QStringList{"Books/2024/Book A.md"};
    // A hidden folder (an editor's trash) is not the reader's notes: the file counts as deleted.
    QTest::newRow("moved into a hidden folder") << ".trash/Book A.md" << QStringList{};
}

void TestNotesFolder::followsARenamedFile() {
    QFETCH(QString, movedTo);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    writeLibrary(dir);
    // QFile::rename() does not create the target folder, so it has to exist beforehand.
    QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(movedTo)).path()));
    QVERIFY(QFile::rename(dir.filePath("Book A.md"), dir.filePath(movedTo)));

    // Each pass loads the folder afresh, so the second has to find the file from what the first
    // one saved. Pass "2" moves the existing a2 from day 3 to day 2, pass "3" adds a3 on the same
    // day; the result is "a1 a2 a3", the two of day 2 standing in id order.
    for (const QString& cursor : {QStringLiteral("2"), QStringLiteral("3")}) {
        NotesFolder folder(dir.path());
        QVERIFY(folder.load(nullptr));
        const FolderWriteOutcome outcome = folder.applyChanges(
            {upsert(highlight("a" + cursor, QStringLiteral("Book A"), 2))}, cursor, Account);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.written, written);
    }
    // Holds for the hidden folder too: neither pass may put a new file under the old name.
    QVERIFY(!QFileInfo::exists(dir.filePath("Book A.md")));
    if (!written.isEmpty()) {
        QCOMPARE(blockIds(dir.path()).value(movedTo), QStringLiteral("a1 a2 a3"));
        // Remembered: the folder names the file where it is now.
        QVERIFY(readBytes(dir.filePath(NotesFolder::StateFileName)).contains(movedTo.toUtf8()));
    }
}

// Removing a file is taken as the reader's wish. New highlights for its source do not bring it
// back, and neither does a full write unless its last argument is true.
void TestNotesFolder::deletedFileStaysDeletedUntilAskedFor() {
    QTemporaryDir dir;
    writeLibrary(dir);
    QVERIFY(QFile::remove(dir.filePath("Book A.md")));
    NotesFolder folder(dir.path());
    QVERIFY(folder.load(nullptr));

    std::vector<Highlight> all = library();
    // a3 arrives while the file is gone, so the file restored at the end must hold it as well.
    all.push_back(highlight("a3", QStringLiteral("Book A"), 4));
    FolderWriteOutcome outcome = folder.applyChanges({upsert(all.back())}, QStringLiteral("2"), Account);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.written, QStringList());
    outcome = folder.replaceAll(all, QStringLiteral("2"), Account, false);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.written, QStringList());
    // The extra parentheses are needed: the preprocessor does not see braces as grouping, so the
    // comma inside would count as a macro argument separator.
    QCOMPARE(blockIds(dir.path()), (BlockIds{{"Book B.md", "b1"}}));

    outcome = folder.replaceAll(all, QStringLiteral("2"), Account, true);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.written, QStringList{"Book A.md"});
    QCOMPARE(blockIds(dir.path()), (BlockIds{{"Book A.md", "a1 a2 a3"}, {"Book B.md", "b1"}}));
}

// Three different sources come down to one file name: the colon and the question mark are dropped,
// and names that differ only in case count as equal, as they would collide on a file system that
// ignores case.
void TestNotesFolder::sourcesWithOneFileName() {
    QTemporaryDir dir;
    writeBytes(dir.filePath("book a (2).md"), "The reader's own file.\n");
    NotesFolder folder(dir.path());
    QVERIFY(folder.load(nullptr));
    std::vector<Highlight> all = {highlight("x", QStringLiteral("Book: A"), 1),
                                  highlight("y", QStringLiteral("Book? A"), 2),
                                  highlight("z", QStringLiteral("BOOK A"), 3)};
    QVERIFY(folder.replaceAll(all, QStringLiteral("1"), Account, false).ok);
    // x takes the plain name. Number 2 is taken by the reader's file, even though its case
    // differs, so y gets (3) and z gets (4), each in the spelling of its own source.
    const BlockIds expected = {
        {"Book A.md", "x"}, {"book a (2).md", "-"}, {"Book A (3).md", "y"}, {"BOOK A (4).md", "z"}};
    QCOMPARE(blockIds(dir.path()), expected);

    // Stable: the names stay when the library is written again in another order.
    std::reverse(all.begin(), all.end());
    NotesFolder again(dir.path());
    QVERIFY(again.load(nullptr));
    QVERIFY(again.replaceAll(all, QStringLiteral("2"), Account, false).ok);
    QCOMPARE(blockIds(dir.path()), expected);
}

void TestNotesFolder::unchangedFileIsNotWritten() {
    QTemporaryDir dir;
    writeLibrary(dir);
    // Three days back, so that even a rewrite with identical bytes would show as a newer
    // modification time.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    for (const char* name : {"Book A.md", "Book B.md"}) {
        QFile file(dir.filePath(name));
        // setFileTime() needs an open file, and ReadWrite opens it without truncating it as
        // WriteOnly would.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    NotesFolder folder(dir.path());
    QVERIFY(folder.load(nullptr));
    const FolderWriteOutcome outcome = folder.replaceAll(library(), QStringLiteral("2"), Account, false);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.written, QStringList());
    QCOMPARE(folder.cursor(), QStringLiteral("2"));
    for (const char* name : {"Book A.md", "Book B.md"}) {
        // Compared in whole seconds, as a file system may store the time more coarsely than
        // QDateTime does.
        QCOMPARE(QFileInfo(dir.filePath(name)).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    }
}

// The two rows fail at different points: in the first the notes cannot be written either, in the
// second only the state file is in the way.
void TestNotesFolder::failedWriteKeepsTheCursor_data() {
    QTest::addColumn<bool>("readOnlyFolder"); // else the state file cannot be replaced
    QTest::addColumn<QString>("error");
    QTest::newRow("read-only folder") << true << "is read-only.";
    QTest::newRow("state file blocked") << false << "could not be written";
}

// The cursor may only advance once everything is saved. If it moved on after a failed write, the
// changes of that step would not be asked for again and would be missing from the notes.
void TestNotesFolder::failedWriteKeepsTheCursor() {
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, error);
    if (readOnlyFolder && isRoot()) {
        QSKIP("Permission bits do not stop root from writing.");
    }
    QTemporaryDir dir;
    writeLibrary(dir);
    const QString statePath = dir.filePath(NotesFolder::StateFileName);
    // Kept so that the folder can be made writable again, for the second attempt and for the
    // removal of the temporary directory.
    const QFile::Permissions permissions = QFileInfo(dir.path()).permissions();
    NotesFolder folder(dir.path());
    QVERIFY(folder.load(nullptr));
    const QByteArray state = readBytes(statePath);
    if (readOnlyFolder) {
        // Reading and entering stay allowed, so the existing files can still be read but nothing
        // can be created or replaced.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // A directory under the name of the state file cannot be replaced by a file, not even by
        // root, so this row needs no skip.
        QVERIFY(QFile::remove(statePath));
        QVERIFY(QDir().mkdir(statePath));
    }
    const Changes changes = {upsert(highlight("a0", QStringLiteral("Book A"), 2)),
                             upsert(highlight("b2", QStringLiteral("Book B"), 4))};
    FolderWriteOutcome outcome = folder.applyChanges(changes, QStringLiteral("2"), Account);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
    QCOMPARE(folder.cursor(), QStringLiteral("1"));

    if (readOnlyFolder) {
        QVERIFY(QFile::setPermissions(dir.path(), permissions));
        // Checked only here, because the other row has removed the state file itself.
        QCOMPARE(readBytes(statePath), state);
    } else {
        // rmdir() removes only an empty directory, so this also shows that nothing was put inside.
        QVERIFY(QDir().rmdir(statePath));
    }
    // The same object and the same changes, as a caller would retry. Whatever the first attempt
    // got done, the result must be complete and without duplicates.
    outcome = folder.applyChanges(changes, QStringLiteral("2"), Account);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(blockIds(dir.path()), (BlockIds{{"Book A.md", "a1 a0 a2"}, {"Book B.md", "b1 b2"}}));
    NotesFolder reloaded(dir.path());
    QVERIFY(reloaded.load(nullptr));
    QCOMPARE(reloaded.cursor(), QStringLiteral("2"));
}

// Each text is part of the message expected from load(), so the rows also tell apart a missing, a
// damaged and a newer state.
void TestNotesFolder::refusesAFolderItCannotUse_data() {
    QTest::addColumn<QByteArray>("state"); // empty: no folder at all
    QTest::addColumn<QString>("error");
    QTest::newRow("no folder") << QByteArray() << "does not exist.";
    QTest::newRow("not JSON") << QByteArray("{\"version\": 1, \"cur") << "is damaged";
    QTest::newRow("fields missing") << QByteArray("{\"version\": 1}") << "is damaged";
    // Valid JSON with all its fields, but the path leads out of the folder; following it would let
    // a write change a file elsewhere.
    QTest::newRow("a file outside the folder")
        << QByteArray(R"({"version":1,"account":"u","cursor":"","sources":[{"source":"A","file":"../A.md"}],)"
                      R"("highlights":{}})")
        << "is damaged";
    // The list of sources is empty, so the entry of "h" cannot refer to any of them.
    QTest::newRow("a highlight of no source")
        << QByteArray(R"({"version":1,"account":"u","cursor":"","sources":[],"highlights":{"h":[0,0]}})")
        << "is damaged";
    // This one lacks the other fields too, yet must not be called damaged like the version 1 row
    // above: the version has to be judged before the fields.
    QTest::newRow("a newer version") << QByteArray("{\"version\": 99}") << "newer version";
}

void TestNotesFolder::refusesAFolderItCannotUse() {
    QFETCH(QByteArray, state);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString path = dir.filePath("missing");
    if (!state.isEmpty()) {
        path = dir.path();
        writeBytes(dir.filePath(NotesFolder::StateFileName), state);
    }
    NotesFolder folder(path);
    QString message;
    QVERIFY(!folder.load(&message));
    QVERIFY2(message.contains(error), qPrintable(message));
    // After a failed load the object must refuse to write and give the same reason; writing anyway
    // would replace a state it could not read.
    const FolderWriteOutcome outcome = folder.replaceAll(library(), QStringLiteral("1"), Account, false);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, message);
    QCOMPARE(blockIds(dir.path()), BlockIds());
}

// The last argument is true, the most forceful kind of write, and still the account is checked
// first. Files, blocks and cursor stay as user_1 left them.
void TestNotesFolder::refusesAnotherAccountsFolder() {
    QTemporaryDir dir;
    writeLibrary(dir);
    NotesFolder folder(dir.path());
    QVERIFY(folder.load(nullptr));
    const FolderWriteOutcome outcome =
        folder.replaceAll({highlight("o1", QStringLiteral("Other"), 1)}, QStringLiteral("9"), "user_2", true);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, QStringLiteral("This folder holds another account's highlights."));
    QCOMPARE(outcome.written, QStringList());
    QCOMPARE(blockIds(dir.path()), (BlockIds{{"Book A.md", "a1 a2"}, {"Book B.md", "b1"}}));
    QCOMPARE(folder.cursor(), QStringLiteral("1"));
}

// Only files are touched, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestNotesFolder)
#include "tst_notes_folder.moc"
