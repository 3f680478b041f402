#include "platform/global_hotkey.h"
#include "x11_test_tools.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <X11/keysym.h>
#include <xcb/xproto.h>

using X11TestTools::xdotool;

namespace {

constexpr Qt::KeyboardModifiers kAltShift = Qt::AltModifier | Qt::ShiftModifier;

// Another X client holding a grab until it is stopped (see helper_key_grabber.cpp).
class OtherGrabber {
public:
    OtherGrabber(uint32_t keysym, uint16_t mask, bool allLocks) {
        QStringList arguments{QString::number(keysym, 16), QString::number(mask)};
        if (allLocks)
            arguments << "all-locks";
        process.start(HELPER_KEY_GRABBER, arguments);
        process.waitForStarted();
        process.waitForReadyRead(10000);
        answer = process.readAllStandardOutput().trimmed();
    }
    ~OtherGrabber() {
        process.closeWriteChannel();
        process.waitForFinished(5000);
    }
    bool granted() const { return answer == "grabbed"; }

private:
    QProcess process;
    QByteArray answer;
};

} // namespace

class TestGlobalHotkeyX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firesOncePerPress_data();
    void firesOncePerPress();
    void heldKeyFiresOnce();
    void conflictLeavesNoGrab_data();
    void conflictLeavesNoGrab();
    void ownCombinationTwiceIsConflict();
    void invalidKeys_data();
    void invalidKeys();
    void unregisterStops();
    void regrabsAfterMappingChange();

private:
    int pressAndCount(const QString& combination, int expected);
    int pressWithoutEffect(const QString& combination);
    std::unique_ptr<GlobalHotkeyService> service;
    int fired = 0;
    QStringList locksOn;
};

void TestGlobalHotkeyX11::initTestCase() {
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X display");
    QVERIFY2(xdotool({"version"}), "xdotool is needed");
    service = createGlobalHotkeyService();
    QVERIFY(service->isSupported());
}

void TestGlobalHotkeyX11::init() {
    fired = 0;
}

void TestGlobalHotkeyX11::cleanup() {
    for (const QString& lock : std::as_const(locksOn))
        xdotool({"key", lock}); // toggles the lock back off
    locksOn.clear();
    for (const char* id : {"one", "two", "three"})
        service->unregisterHotkey(id);
}

// Presses the combination and waits until `expected` callbacks ran, then a little longer for extras.
int TestGlobalHotkeyX11::pressAndCount(const QString& combination, int expected) {
    xdotool({"key", combination});
    (void)QTest::qWaitFor([&] { return fired >= expected; }, 5000);
    QTest::qWait(150);
    return fired;
}

// Presses a combination that must not fire; gives the count after a short wait.
int TestGlobalHotkeyX11::pressWithoutEffect(const QString& combination) {
    xdotool({"key", combination});
    QTest::qWait(400);
    return fired;
}

void TestGlobalHotkeyX11::firesOncePerPress_data() {
    QTest::addColumn<QStringList>("locks");
    QTest::newRow("no lock") << QStringList{};
    QTest::newRow("NumLock on") << QStringList{"Num_Lock"};
    QTest::newRow("CapsLock on") << QStringList{"Caps_Lock"};
    QTest::newRow("NumLock and CapsLock on") << QStringList{"Num_Lock", "Caps_Lock"};
}

void TestGlobalHotkeyX11::firesOncePerPress() {
    QFETCH(QStringList, locks);
    quint32 userTime = 0;
    QCOMPARE(service->registerHotkey({Qt::Key_1, kAltShift, "one"},
                                     [&](quint32 time) {
                                         ++fired;
                                         userTime = time;
                                     }),
             HotkeyResult::Ok);
    for (const QString& lock : locks) {
        QVERIFY(xdotool({"key", lock}));
        locksOn << lock;
    }
    QCOMPARE(pressAndCount("alt+shift+1", 1), 1);
    // The press's X server time, for the window it opens to take the focus with.
    QVERIFY(userTime != 0);
    QCOMPARE(pressAndCount("alt+shift+1", 2), 2);
    // Another combination with the same key does not fire.
    QCOMPARE(pressWithoutEffect("alt+1"), 2);
}

void TestGlobalHotkeyX11::heldKeyFiresOnce() {
    QCOMPARE(service->registerHotkey({Qt::Key_1, kAltShift, "one"}, [this](quint32) { ++fired; }),
             HotkeyResult::Ok);
    // Held past the auto-repeat delay (the server repeats with release/press pairs), then pressed
    // again while down (presses without releases): one key-down for the whole hold.
    QVERIFY(xdotool({"keydown", "alt+shift+1", "sleep", "1", "keydown", "1", "keydown", "1"}));
    QTest::qWait(300);
    QVERIFY(xdotool({"keyup", "1", "keyup", "shift", "keyup", "alt"}));
    QTRY_COMPARE(fired, 1);
    QTest::qWait(150);
    QCOMPARE(fired, 1);
    QCOMPARE(pressAndCount("alt+shift+1", 2), 2); // released: the next press counts
}

void TestGlobalHotkeyX11::conflictLeavesNoGrab_data() {
    QTest::addColumn<uint>("otherMask");
    const uint altShift = XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
    QTest::newRow("other client owns the plain combination") << altShift;
    QTest::newRow("other client owns only the CapsLock variant") << (altShift | XCB_MOD_MASK_LOCK);
}

void TestGlobalHotkeyX11::conflictLeavesNoGrab() {
    QFETCH(uint, otherMask);
    {
        OtherGrabber other(XK_2, uint16_t(otherMask), false);
        QVERIFY(other.granted());
        QCOMPARE(service->registerHotkey({Qt::Key_2, kAltShift, "two"}, [this](quint32) { fired += 100; }),
                 HotkeyResult::Conflict);
        // Our other registrations are unaffected.
        QCOMPARE(service->registerHotkey({Qt::Key_1, kAltShift, "one"}, [this](quint32) { ++fired; }),
                 HotkeyResult::Ok);
        QCOMPARE(pressAndCount("alt+shift+1", 1), 1);
    }
    // Once the other client is gone, a third one gets every variant: we kept none of them.
    OtherGrabber third(XK_2, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, true);
    QVERIFY(third.granted());
}

void TestGlobalHotkeyX11::ownCombinationTwiceIsConflict() {
    QCOMPARE(service->registerHotkey({Qt::Key_1, kAltShift, "one"}, [this](quint32) { ++fired; }),
             HotkeyResult::Ok);
    QCOMPARE(service->registerHotkey({Qt::Key_1, kAltShift, "two"}, [this](quint32) { fired += 100; }),
             HotkeyResult::Conflict);
    // Registering the same id again replaces its combination.
    QCOMPARE(service->registerHotkey({Qt::Key_3, kAltShift, "one"}, [this](quint32) { ++fired; }),
             HotkeyResult::Ok);
    QCOMPARE(service->registerHotkey({Qt::Key_1, kAltShift, "two"}, [this](quint32) { fired += 100; }),
             HotkeyResult::Ok);
    QCOMPARE(pressAndCount("alt+shift+3", 1), 1);
    QCOMPARE(pressAndCount("alt+shift+1", 101), 101);
}

void TestGlobalHotkeyX11::invalidKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("id");
    QTest::newRow("key without a keysym") << int(Qt::Key_LaunchMail) << "one";
    QTest::newRow("keysym on no key of this keyboard") << int(Qt::Key_F35) << "one";
    QTest::newRow("no id") << int(Qt::Key_1) << "";
}

void TestGlobalHotkeyX11::invalidKeys() {
    QFETCH(int, key);
    QFETCH(QString, id);
    QCOMPARE(service->registerHotkey({Qt::Key(key), kAltShift, id}, [](quint32) {}),
             HotkeyResult::InvalidKey);
}

void TestGlobalHotkeyX11::unregisterStops() {
    QCOMPARE(service->registerHotkey({Qt::Key_3, kAltShift, "three"}, [this](quint32) { ++fired; }),
             HotkeyResult::Ok);
    QCOMPARE(pressAndCount("alt+shift+3", 1), 1);
    service->unregisterHotkey("three");
    QCOMPARE(pressWithoutEffect("alt+shift+3"), 1);
    OtherGrabber other(XK_3, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, true);
    QVERIFY(other.granted());
}

void TestGlobalHotkeyX11::regrabsAfterMappingChange() {
    QCOMPARE(service->registerHotkey({Qt::Key_1, kAltShift, "one"}, [this](quint32) { ++fired; }),
             HotkeyResult::Ok);
    QByteArray spare;
    QVERIFY(X11TestTools::run(HELPER_KEY_GRABBER, {"spare"}, &spare));
    const QString spareKeycode = QString::fromLatin1(spare.trimmed());
    const QString oneKeycode = "10"; // '1' in the server's default keymap
    // Move '1' to a key code that had no keysym: only a fresh grab catches the new key code.
    QVERIFY(X11TestTools::run(HELPER_KEY_GRABBER, {"swap", oneKeycode, spareKeycode}));
    const auto restore = qScopeGuard([&] {
        X11TestTools::run(HELPER_KEY_GRABBER, {"swap", oneKeycode, spareKeycode});
    });
    QTest::qWait(300); // the mapping notification reaches us and the grabs are renewed
    QCOMPARE(pressAndCount("alt+shift+1", 1), 1);
}

QTEST_MAIN(TestGlobalHotkeyX11)
#include "tst_global_hotkey_x11.moc"
