// Start at login through the XDG autostart entry: the entry written and removed, and its Exec line for
// program paths that need quoting or escaping.
#include "platform/xdg_autostart.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

class TestXdgAutostart : public QObject {
    Q_OBJECT

private slots:
    void switchWritesAndRemovesTheEntry();
    void unwritableFolderFails();
    void execLineQuotes_data();
    void execLineQuotes();
};

void TestXdgAutostart::switchWritesAndRemovesTheEntry() {
    QTemporaryDir dir;
    const QString entry = dir.filePath(QStringLiteral("config/autostart/lumiquill.desktop"));
    XdgAutostart autostart(entry, QStringLiteral("/usr/bin/lumiquill"));
    QVERIFY(!autostart.isEnabled());

    QVERIFY(autostart.setEnabled(true));
    QVERIFY(autostart.isEnabled());
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.contains("\nType=Application\n"));
    QVERIFY(text.contains("\nExec=/usr/bin/lumiquill --tray\n"));
    // Written through a temporary file that replaces the entry: nothing else is left in the folder.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("config/autostart"))).entryList(QDir::Files).size(), 1);

    QVERIFY(autostart.setEnabled(true));
    QVERIFY(autostart.setEnabled(false));
    QVERIFY(!autostart.isEnabled());
    QVERIFY(autostart.setEnabled(false));
}

void TestXdgAutostart::unwritableFolderFails() {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("autostart")));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    XdgAutostart autostart(dir.filePath(QStringLiteral("autostart/lumiquill.desktop")),
                           QStringLiteral("/bin/x"));
    QVERIFY(!autostart.setEnabled(true));
    QVERIFY(!autostart.isEnabled());
}

void TestXdgAutostart::execLineQuotes_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/lumiquill"
                           << "/usr/bin/lumiquill --tray";
    QTest::newRow("space") << "/opt/my apps/lumiquill"
                           << "\"/opt/my apps/lumiquill\" --tray";
    QTest::newRow("percent") << "/opt/100%/lumiquill"
                             << "\"/opt/100%%/lumiquill\" --tray";
    // Inside quotes ", `, $ and \ take a backslash; the string value then doubles every backslash.
    QTest::newRow("shell characters") << "/opt/a\"b`c$d\\e/lumiquill"
                                      << "\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e/lumiquill\" --tray";
    // A line break would end the Exec line and start a key of its own; the value spells it, and a tab,
    // as an escape, inside quotes as they are reserved characters.
    QTest::newRow("line break") << "/opt/a\nTerminal=true/lumiquill"
                                << "\"/opt/a\\nTerminal=true/lumiquill\" --tray";
    QTest::newRow("tab and return") << "/opt/a\tb\rc/lumiquill"
                                    << "\"/opt/a\\tb\\rc/lumiquill\" --tray";
}

void TestXdgAutostart::execLineQuotes() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(desktopExecLine(program, {QStringLiteral("--tray")}), exec);

    // The entry keeps its keys, one a line, whatever the path holds.
    QTemporaryDir dir;
    const QString entry = dir.filePath(QStringLiteral("lumiquill.desktop"));
    QVERIFY(XdgAutostart(entry, program).setEnabled(true));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.contains("Exec=" + exec.toUtf8()));
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [](const QByteArray& line) { return line.startsWith("Terminal="); }),
             1);
    QCOMPARE(lines.size(), 9); // the header and seven keys, ending in a line break
}

QTEST_GUILESS_MAIN(TestXdgAutostart)
#include "tst_xdg_autostart.moc"
