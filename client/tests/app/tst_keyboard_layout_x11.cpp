// Recording and grabbing a shifted key on a real X server under the keyboard layouts that disagree on
// what Shift does to the digit row: the key-combination field records the key itself, and the stored
// text grabs that key.
#include "app/main_window_context.h"
#include "core/helper_keyboard.h"
#include "core/keybind_settings.h"
#include "identity/identity_client.h"
#include "platform/global_hotkey.h"
#include "screens/settings/keybind_input_field.h"
#include "ui/animation.h"

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

class TestKeyboardLayoutX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void shiftedKeyRecordsAndFiresAsThatKey_data();
    void shiftedKeyRecordsAndFiresAsThatKey();

private:
    QTemporaryDir settingsDir_;
};

void TestKeyboardLayoutX11::initTestCase() {
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X display");
    for (const char* tool : {"xdotool", "setxkbmap"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    ui::Animations::setEnabled(false);
}

void TestKeyboardLayoutX11::cleanup() {
    // The display is shared with the tests that follow, which type as on a US keyboard.
    QVERIFY(run("setxkbmap", {"us"}));
}

void TestKeyboardLayoutX11::shiftedKeyRecordsAndFiresAsThatKey_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("keys"); // as xdotool names them
    QTest::addColumn<QString>("stored");
    // German Shift+8 is "(", which the US digit row has on 9.
    QTest::newRow("de: Ctrl+Shift+8") << "de"
                                      << "ctrl+shift+8"
                                      << "Ctrl + Shift + 8";
    QTest::newRow("us: Ctrl+Shift+8") << "us"
                                      << "ctrl+shift+8"
                                      << "Ctrl + Shift + 8";
    // German Shift+1 is "!", as in the US layout; Shift+0 is "=", which the US layout has unshifted.
    QTest::newRow("de: Alt+Shift+1") << "de"
                                     << "alt+shift+1"
                                     << "Alt + Shift + 1";
    QTest::newRow("de: Ctrl+Shift+0") << "de"
                                      << "ctrl+shift+0"
                                      << "Ctrl + Shift + 0";
}

void TestKeyboardLayoutX11::shiftedKeyRecordsAndFiresAsThatKey() {
    QFETCH(QString, layout);
    QFETCH(QString, keys);
    QFETCH(QString, stored);
    QVERIFY(saveKeybind(QStringLiteral("Ctrl + Alt + K")));
    QVERIFY(run("setxkbmap", {layout}));

    // The main window's context, built after the layout changed, as a start of the program would be.
    identity::IdentityClient signedOut(QStringLiteral("invalid"), nullptr);
    MainWindowContext screens(signedOut, MainWindowContext::restServices());
    KeybindInputField field(screens.context());
    field.resize(400, 80);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    // No window manager hands out the focus here; the field's window takes it itself.
    field.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    QTest::mouseClick(&field, Qt::LeftButton);
    QVERIFY(field.isRecording());

    QVERIFY(run("xdotool", {"key", keys}));
    QTRY_COMPARE(getKeybind(), stored);
    QCOMPARE(field.text(), stored);
    field.hide();

    const std::unique_ptr<GlobalHotkeyService> hotkeys = createGlobalHotkeyService();
    const HotKey hotKey = parseHotKey(getKeybind());
    int fired = 0;
    QCOMPARE(hotkeys->registerHotkey({hotKey.key, hotKey.modifierFlags(), hotKey.identifier},
                                     [&](quint32) { ++fired; }),
             HotkeyResult::Ok);
    QVERIFY(run("xdotool", {"key", keys}));
    QTRY_COMPARE(fired, 1);
    hotkeys->unregisterHotkey(hotKey.identifier);
}

QTEST_MAIN(TestKeyboardLayoutX11)
#include "tst_keyboard_layout_x11.moc"
