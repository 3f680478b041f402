/*
 * Checks the translations between Qt keys and X11 keysyms, the modifier mask helpers and the
 * auto-repeat filter against tables of expected results. Qt Test calls each slot ending in _data
 * first and then its namesake once per row, so the two must agree on column names and types. The
 * mapping functions work on plain values and lists and need no X server. The final test has no
 * table: it asks for a real service in an environment without X and expects a polite refusal.
 */
#include "platform/global_hotkey.h"
#include "platform/key_repeat_filter.h"
#include "platform/xcb_key_mapping.h"

#include <QGuiApplication>
#include <QTest>
#include <X11/keysym.h>
#include <xcb/xproto.h>

using namespace XcbKeyMapping;

class TestHotkeyMapping : public QObject {
    Q_OBJECT

private slots:
    void keysymForQtKey_data();
    void keysymForQtKey();
    void printableKeysym_data();
    void printableKeysym();
    void unshiftedColumn_data();
    void unshiftedColumn();
    void modifierMask_data();
    void modifierMask();
    void lockVariants_data();
    void lockVariants();
    void modifierOfKeycodes_data();
    void modifierOfKeycodes();
    void repeatFilter_data();
    void repeatFilter();
    void unsupportedWithoutX();
};

void TestHotkeyMapping::keysymForQtKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<uint>("keysym");
    QTest::newRow("digit") << int(Qt::Key_1) << uint(XK_1);
    // Qt::Key_A is 0x41, the code of the capital, while the expected keysym is XK_a, 0x61, the
    // symbol the key carries without Shift. Handing the Qt value through unchanged would yield
    // XK_A.
    QTest::newRow("letter is lower case") << int(Qt::Key_A) << uint(XK_a);
    QTest::newRow("last letter") << int(Qt::Key_Z) << uint(XK_z);
    QTest::newRow("space") << int(Qt::Key_Space) << uint(XK_space);
    QTest::newRow("punctuation") << int(Qt::Key_Comma) << uint(XK_comma);
    // The lower-case rule reaches beyond ASCII: 0xC4 has to become 0xE4.
    QTest::newRow("Latin-1 letter") << int(Qt::Key_Adiaeresis) << uint(XK_adiaeresis);
    QTest::newRow("F1") << int(Qt::Key_F1) << uint(XK_F1);
    QTest::newRow("F12") << int(Qt::Key_F12) << uint(XK_F12);
    QTest::newRow("Return") << int(Qt::Key_Return) << uint(XK_Return);
    // Return and the keypad's Enter are separate keys in Qt and in X, so they must not fold into
    // one keysym.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << uint(XK_KP_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << uint(XK_Escape);
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << uint(XK_Page_Down);
    // Zero is NoSymbol in X and stands for "no such key" here, both for Qt's own unknown key and
    // for a named key outside the mapping.
    QTest::newRow("no key") << int(Qt::Key_unknown) << 0u;
    QTest::newRow("unmapped named key") << int(Qt::Key_LaunchMail) << 0u;
}

void TestHotkeyMapping::keysymForQtKey() {
    QFETCH(int, key);
    QFETCH(uint, keysym);
    QCOMPARE(XcbKeyMapping::keysymForQtKey(Qt::Key(key)), keysym);
}

void TestHotkeyMapping::printableKeysym_data() {
    QTest::addColumn<uint>("keysym");
    QTest::addColumn<int>("key");
    QTest::newRow("digit") << uint(XK_8) << int(Qt::Key_8);
    // The opposite direction from keysymForQtKey: 0x61 goes back to 0x41, because Qt names letter
    // keys by their capitals.
    QTest::newRow("letter to upper case") << uint(XK_a) << int(Qt::Key_A);
    QTest::newRow("German section sign") << uint(XK_section) << int(Qt::Key_section);
    QTest::newRow("Latin-1 letter") << uint(XK_adiaeresis) << int(Qt::Key_Adiaeresis);
    // This letter is 0xFF, and taking away the usual 0x20 would give 0xDF, the sharp s. Its real
    // capital lies outside Latin-1, so the key has to stay as it is.
    QTest::newRow("y diaeresis has no Latin-1 upper case") << uint(XK_ydiaeresis) << int(Qt::Key_ydiaeresis);
    // Named keys such as F1 have keysyms far above Latin-1 and no printable character, so the
    // answer is 0.
    QTest::newRow("named key") << uint(XK_F1) << 0;
    // 0x1F is the last value below the space at 0x20, which pins the lower edge of the printable
    // range.
    QTest::newRow("control range") << uint(0x1f) << 0;
    QTest::newRow("no symbol") << 0u << 0;
}

void TestHotkeyMapping::printableKeysym() {
    QFETCH(uint, keysym);
    QFETCH(int, key);
    QCOMPARE(XcbKeyMapping::qtKeyForPrintableKeysym(keysym), key);
}

void TestHotkeyMapping::unshiftedColumn_data() {
    QTest::addColumn<uint>("state");
    QTest::addColumn<int>("perKeycode");
    QTest::addColumn<int>("column");
    // Shift and Control are set but must not influence the result; just bits 13 and 14 of the
    // state, the keyboard group, select the column.
    QTest::newRow("first group") << uint(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL) << 7 << 0;
    // Each group takes two columns, plain and shifted. Group 1 therefore starts at column 2, and
    // the Shift bit does not move it on to 3.
    QTest::newRow("second group") << uint(XCB_MOD_MASK_SHIFT | (1u << 13)) << 7 << 2;
    // Both group bits give group 3 and column 6, the last index that still fits in seven columns.
    QTest::newRow("fourth group") << uint(3u << 13) << 7 << 6;
    // Group 1 would ask for column 2, but a key with two columns has only 0 and 1, so the lookup
    // falls back to the first group.
    QTest::newRow("group beyond the key's columns") << uint(1u << 13) << 2 << 0;
}

void TestHotkeyMapping::unshiftedColumn() {
    QFETCH(uint, state);
    QFETCH(int, perKeycode);
    QFETCH(int, column);
    QCOMPARE(XcbKeyMapping::unshiftedColumn(uint16_t(state), perKeycode), column);
}

void TestHotkeyMapping::modifierMask_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<uint>("mask");
    QTest::newRow("none") << Qt::KeyboardModifiers() << 0u;
    QTest::newRow("Alt+Shift") << (Qt::AltModifier | Qt::ShiftModifier)
                               << uint(XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT);
    QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << uint(XCB_MOD_MASK_CONTROL);
    QTest::newRow("Meta is Mod4") << Qt::KeyboardModifiers(Qt::MetaModifier) << uint(XCB_MOD_MASK_4);
    // Ties kHotkeyModifiers to the mapping: the constant must hold exactly the bits that Ctrl,
    // Alt, Shift and Meta translate to.
    QTest::newRow("all four") << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier |
                                  Qt::MetaModifier)
                              << uint(kHotkeyModifiers);
    // A modifier without a counterpart in the mask is left out quietly and does not spoil the
    // rest.
    QTest::newRow("keypad dropped") << (Qt::KeypadModifier | Qt::ControlModifier)
                                    << uint(XCB_MOD_MASK_CONTROL);
}

void TestHotkeyMapping::modifierMask() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(uint, mask);
    QCOMPARE(uint(modifierMaskForQt(modifiers)), mask);
}

void TestHotkeyMapping::lockVariants_data() {
    constexpr uint16_t base = XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
    constexpr uint16_t caps = XCB_MOD_MASK_LOCK;
    constexpr uint16_t num = XCB_MOD_MASK_2;
    constexpr uint16_t scroll = XCB_MOD_MASK_5;
    QTest::addColumn<uint>("numLock");
    QTest::addColumn<uint>("scrollLock");
    QTest::addColumn<QList<uint16_t>>("expected");
    // X matches a key grab against the exact modifier state, so a combination needs one mask per
    // state of the locks. The comparison is order-sensitive: Caps changes fastest, then NumLock,
    // then ScrollLock. With base 0x09 and Caps 0x02 the list begins 0x09, 0x0B.
    QTest::newRow("all three locks")
        << uint(num) << uint(scroll)
        << QList<uint16_t>{
               base,          base | caps,          base | num,          base | caps | num,
               base | scroll, base | caps | scroll, base | num | scroll, base | caps | num | scroll};
    QTest::newRow("no ScrollLock modifier")
        << uint(num) << 0u << QList<uint16_t>{base, base | caps, base | num, base | caps | num};
    // A lock mask of 0 means no modifier carries that lock, and it must not double the list with
    // equal entries.
    QTest::newRow("no NumLock, no ScrollLock") << 0u << 0u << QList<uint16_t>{base, base | caps};
    // Two locks sharing a bit would produce every mask twice; the expected list holds four
    // distinct masks, not eight.
    QTest::newRow("both locks on one bit")
        << uint(num) << uint(num) << QList<uint16_t>{base, base | caps, base | num, base | caps | num};
}

void TestHotkeyMapping::lockVariants() {
    QFETCH(uint, numLock);
    QFETCH(uint, scrollLock);
    QFETCH(QList<uint16_t>, expected);
    const uint16_t base = XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
    QCOMPARE(lockVariantMasks(base, XCB_MOD_MASK_LOCK, uint16_t(numLock), uint16_t(scrollLock)), expected);
}

void TestHotkeyMapping::modifierOfKeycodes_data() {
    // Eight rows of two key codes: Shift, Lock, Control, Mod1 .. Mod5.
    const QList<uint8_t> map{50, 62, 66, 0, 37, 105, 64, 108, 77, 0, 0, 0, 133, 134, 92, 0};
    QTest::addColumn<QList<uint8_t>>("map");
    QTest::addColumn<QList<uint8_t>>("keycodes");
    QTest::addColumn<uint>("mask");
    // Key code 77 is at index 8; divided by two codes per row that is row 4, and 1 << 4 is the
    // Mod2 bit.
    QTest::newRow("NumLock on Mod2") << map << QList<uint8_t>{77} << uint(XCB_MOD_MASK_2);
    QTest::newRow("second column") << map << QList<uint8_t>{134} << uint(XCB_MOD_MASK_4);
    // Code 200 is nowhere in the map, yet 92 at index 14 still gives row 7, Mod5. One match is
    // enough.
    QTest::newRow("any of several keys") << map << QList<uint8_t>{200, 92} << uint(XCB_MOD_MASK_5);
    QTest::newRow("key on no modifier") << map << QList<uint8_t>{78} << 0u;
    QTest::newRow("no key for the keysym") << map << QList<uint8_t>{} << 0u;
    // The map pads unused slots with 0, so looking up 0 must not match the padding and report
    // Lock.
    QTest::newRow("empty slots are not key code 0") << map << QList<uint8_t>{0} << 0u;
    // Only the Shift row is present here; the search has to stop at the end of the list instead of
    // assuming eight rows.
    QTest::newRow("short map") << QList<uint8_t>{50, 62} << QList<uint8_t>{77} << 0u;
}

void TestHotkeyMapping::modifierOfKeycodes() {
    QFETCH(QList<uint8_t>, map);
    QFETCH(QList<uint8_t>, keycodes);
    QFETCH(uint, mask);
    QCOMPARE(uint(modifierMaskOfKeycodes(map, 2, keycodes)), mask);
}

void TestHotkeyMapping::repeatFilter_data() {
    // Events as "p<keycode>@<time>" or "r<keycode>@<time>"; `fires` lists the presses that are new.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QList<bool>>("fires");
    QTest::newRow("two separate presses")
        << QStringList{"p10@100", "r10@150", "p10@300", "r10@350"} << QList<bool>{true, true};
    // The release at 600 is followed by a press at 600, which marks the pair as a repeat, so only
    // the press at 100 counts.
    QTest::newRow("plain X auto-repeat: release+press pairs with one timestamp")
        << QStringList{"p10@100", "r10@600", "p10@600", "r10@640", "p10@640", "r10@700"}
        << QList<bool>{true, false, false};
    // A press of a key that is still down is a repeat. The release at 700 ends that, and the press
    // at 900 is new.
    QTest::newRow("detectable auto-repeat: presses without releases")
        << QStringList{"p10@100", "p10@600", "p10@640", "r10@700", "p10@900"}
        << QList<bool>{true, false, false, true};
    QTest::newRow("keys are tracked apart")
        << QStringList{"p10@100", "p11@120", "r10@130", "p10@130"} << QList<bool>{true, true, false};
    // One millisecond of difference is enough to make the press a new one.
    QTest::newRow("press right after a release of another time")
        << QStringList{"p10@100", "r10@200", "p10@201"} << QList<bool>{true, true};
}

void TestHotkeyMapping::repeatFilter() {
    QFETCH(QStringList, events);
    QFETCH(QList<bool>, fires);
    // A new filter for each row, since it remembers keys and times between events.
    KeyRepeatFilter filter;
    QList<bool> actual;
    for (const QString& event : events) {
        const QStringList parts = event.mid(1).split('@');
        const auto keycode = uint8_t(parts[0].toUInt());
        const uint32_t time = parts[1].toUInt();
        // Only presses add to the result, so `fires` has one entry per "p" event and none for
        // releases.
        if (event.startsWith('p'))
            actual << filter.press(keycode, time);
        else
            filter.release(keycode, time);
    }
    QCOMPARE(actual, fires);
}

void TestHotkeyMapping::unsupportedWithoutX() {
    // This test runs on the offscreen platform: no X connection, nothing fails.
    const auto service = createGlobalHotkeyService();
    QVERIFY(!service->isSupported());
    QCOMPARE(service->registerHotkey({Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier, "id"}, [](quint32) {}),
             HotkeyResult::Unsupported);
    // Nothing was registered under this id, so removing it must be harmless too.
    service->unregisterHotkey("id");
}

QTEST_MAIN(TestHotkeyMapping)
#include "tst_hotkey_mapping.moc"
