// Start at login through the XDG autostart entry: the entry written and removed, and its Exec line for
// program paths that need quoting.
#include "platform/xdg_autostart.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
}

void TestXdgAutostart::execLineQuotes() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(desktopExecLine(program, {QStringLiteral("--tray")}), exec);
}

QTEST_GUILESS_MAIN(TestXdgAutostart)
#include "tst_xdg_autostart.moc"
