// The start options and the line a second start hands to the running program.
#include "core/desktop_session.h"
#include "core/start_request.h"

#include <QTest>

// Qt Test calls each slot named with the suffix _data before its partner, then runs the partner
// once for each row the first one added. messageRoundTrip has no table and walks its own lists.
class TestStartRequest : public QObject {
    Q_OBJECT

private slots:
    void fromArguments_data();
    void fromArguments();
    void notesSyncFolder_data();
    void notesSyncFolder();
    void messageRoundTrip();
    void waylandSession_data();
    void waylandSession();
};

namespace {

// Stands for the directory the program was started in. Relative file names are resolved against
// it, so the expected paths in the tables below change with it.
const QString kWorkingDirectory = QStringLiteral("/home/reader/books");

// Expected paths are given absolute and already cleaned, since that is the form the parser must
// return.
StartCommand importOf(const QString& file) {
    return {StartRequest::Import, file};
}

} // namespace

void TestStartRequest::fromArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartCommand>("command");
    QTest::newRow("none") << QStringList{} << StartCommand{};
    QTest::newRow("tray") << QStringList{"--tray"} << StartCommand{StartRequest::Tray, {}};
    // Options without a file leave the file empty, which the comparison checks as well as the
    // request.
    QTest::newRow("capture") << QStringList{"--capture"} << StartCommand{StartRequest::Capture, {}};
    QTest::newRow("last wins") << QStringList{"--capture", "--tray"} << StartCommand{StartRequest::Tray, {}};
    // Neither an unknown option nor a bare JSON argument may disturb the result, which stays the
    // default command.
    QTest::newRow("others ignored") << QStringList{"--verbose", "{\"type\":\"main\"}"} << StartCommand{};
    QTest::newRow("import, absolute")
        << QStringList{"--import", "/tmp/My Clippings.txt"} << importOf("/tmp/My Clippings.txt");
    // The path is joined to the working directory and then cleaned:
    // /home/reader/books/../notes/./export.csv loses "books/.." and "./" and becomes
    // /home/reader/notes/export.csv.
    QTest::newRow("import, relative to where it started")
        << QStringList{"--import", "../notes/./export.csv"} << importOf("/home/reader/notes/export.csv");
    QTest::newRow("import with =") << QStringList{"--import=clips.txt"}
                                   << importOf("/home/reader/books/clips.txt");
    // The file is the next argument whatever it looks like; a later option still wins.
    QTest::newRow("import of a file named like an option")
        << QStringList{"--import", "--tray"} << importOf("/home/reader/books/--tray");
    // The later option replaces the whole command, so the file a.txt named earlier must be gone
    // too.
    QTest::newRow("import, then capture")
        << QStringList{"--import", "a.txt", "--capture"} << StartCommand{StartRequest::Capture, {}};
    // With nothing after it, --import is ignored and the earlier --tray keeps its effect.
    QTest::newRow("import without a file")
        << QStringList{"--tray", "--import"} << StartCommand{StartRequest::Tray, {}};
    // An empty file name must not resolve to the working directory itself, so the result is the
    // default command.
    QTest::newRow("import with an empty file") << QStringList{"--import="} << StartCommand{};
}

void TestStartRequest::fromArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(StartCommand, command);
    const StartCommand parsed = startCommandFromArguments(arguments, kWorkingDirectory);
    QCOMPARE(parsed.request, command.request);
    QCOMPARE(parsed.file, command.file);
}

void TestStartRequest::notesSyncFolder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<QString>>("folder");
    // The column tells three cases apart: no value when the option is absent, an empty string when
    // it names no folder, and a cleaned absolute path otherwise.
    QTest::newRow("no option") << QStringList{"--tray"} << std::optional<QString>();
    QTest::newRow("absolute") << QStringList{"--sync-notes", "/home/reader/Notes"}
                              << std::optional<QString>("/home/reader/Notes");
    QTest::newRow("relative, with =")
        << QStringList{"--sync-notes=../vault/./Books"} << std::optional<QString>("/home/reader/vault/Books");
    // Named, but no folder: the run says so instead of opening the window.
    QTest::newRow("without a folder") << QStringList{"--sync-notes"} << std::optional<QString>(QString());
    QTest::newRow("empty") << QStringList{"--sync-notes="} << std::optional<QString>(QString());
}

void TestStartRequest::notesSyncFolder() {
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<QString>, folder);
    // An optional without a value differs from one holding an empty string, so mixing up "not
    // asked for" and "asked for without a folder" fails here.
    QCOMPARE(notesSyncFolderFromArguments(arguments, kWorkingDirectory), folder);
}

void TestStartRequest::messageRoundTrip() {
    const QList<StartCommand> commands{
        {},
        {StartRequest::Tray, {}},
        {StartRequest::Capture, {}},
        importOf("/tmp/a b/Notizen – März #2?.csv"),
        // A line break in a name must not end the one-line message early.
        importOf("/tmp/two\nlines.txt"),
    };
    for (const StartCommand& command : commands) {
        const QString message = startCommandMessage(command);
        // The single blank allowed is the one between the request and its file. The name with "a
        // b" in it would add another if it were written out raw, so blanks in names have to be
        // encoded, like line breaks.
        QVERIFY2(!message.contains(u'\n') && message.count(u' ') <= 1, qPrintable(message));
        QCOMPARE(startCommandFromMessage(message), command);
    }
    // Messages that can't be understood fall back to the default command: an unknown word, an
    // import without a file, a relative path and a URL that is not a local file. A relative path
    // has no meaning here because the message does not carry the sender's directory.
    for (const char* unknown :
         {"something newer", "import ", "import relative.txt", "import http://host/x.txt"})
        QCOMPARE(startCommandFromMessage(QString::fromLatin1(unknown)), StartCommand{});
}

void TestStartRequest::waylandSession_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<bool>("wayland");
    QTest::newRow("X11") << "xcb"
                         << "x11" << false;
    // The platform name is enough by itself; the session type may be empty.
    QTest::newRow("Wayland") << "wayland"
                             << "" << true;
    // Here the session type decides, although the platform is xcb.
    QTest::newRow("XWayland in a Wayland session") << "xcb"
                                                   << "wayland" << true;
    QTest::newRow("offscreen, no session") << "offscreen"
                                           << "" << false;
}

void TestStartRequest::waylandSession() {
    QFETCH(QString, platform);
    QFETCH(QString, sessionType);
    QFETCH(bool, wayland);
    QCOMPARE(isWaylandSession(platform, sessionType), wayland);
}

// Creates a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestStartRequest)
#include "tst_start_request.moc"
