/*
 * Checks the functions that turn key codes and modifier flags into the words and labels shown for
 * a key press. The calls take plain values and need no window or key event: one group covers the
 * modifiers held down, one decides whether a key is itself a modifier, and one finds the label of
 * an ordinary key. Every test reads its input and expected result from a table of rows.
 */
#include "core/keyboard_state.h"

#include <QTest>

using namespace KeyboardState;

class TestKeyboardState : public QObject {
    Q_OBJECT

private slots:
    void modifiers_data();
    void modifiers();
    void modifierKeys_data();
    void modifierKeys();
    void labels_data();
    void labels();
};

// The flags and the pressed key are given separately, because both contribute to the result. Keys
// are stored as int, matching the column type that QFETCH asks for.
void TestKeyboardState::modifiers_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("nothing held") << Qt::KeyboardModifiers() << int(Qt::Key_A) << QStringList{};
    // The words come out as Ctrl, Alt, Meta, Shift, whatever order the flags are combined in.
    QTest::newRow("fixed order whatever the flags")
        << (Qt::ShiftModifier | Qt::ControlModifier) << int(Qt::Key_A) << QStringList{"Ctrl", "Shift"};
    QTest::newRow("all four") << (Qt::ShiftModifier | Qt::MetaModifier | Qt::AltModifier |
                                  Qt::ControlModifier)
                              << int(Qt::Key_1) << QStringList{"Ctrl", "Alt", "Meta", "Shift"};
    // The flags can still lack a modifier whose own key is just being pressed, so the key code has
    // to supply it.
    QTest::newRow("pressed Control counts before its flag is set")
        << Qt::KeyboardModifiers() << int(Qt::Key_Control) << QStringList{"Ctrl"};
    QTest::newRow("pressed Shift with Ctrl held")
        << Qt::KeyboardModifiers(Qt::ControlModifier) << int(Qt::Key_Shift) << QStringList{"Ctrl", "Shift"};
    QTest::newRow("AltGr is Alt") << Qt::KeyboardModifiers() << int(Qt::Key_AltGr) << QStringList{"Alt"};
    QTest::newRow("Super is Meta") << Qt::KeyboardModifiers() << int(Qt::Key_Super_R) << QStringList{"Meta"};
    // The keypad flag tells where a key sits and is not a modifier to show.
    QTest::newRow("keypad flag ignored")
        << Qt::KeyboardModifiers(Qt::KeypadModifier) << int(Qt::Key_1) << QStringList{};
}

void TestKeyboardState::modifiers() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, key);
    QFETCH(QStringList, words);
    // Tests two functions in one step: the flags and key are first merged, then the result is
    // turned into words.
    QCOMPARE(modifierWords(modifiersDown(modifiers, key)), words);
}

void TestKeyboardState::modifierKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("isModifier");
    // The row names carry the key code in hexadecimal, since a loop has no names to offer. Row
    // names should differ, and the code ensures that.
    for (int key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_AltGr, Qt::Key_Meta, Qt::Key_Super_L,
                    Qt::Key_Super_R})
        QTest::addRow("modifier %x", key) << key << true;
    // Caps Lock and Num Lock are switches that are not held down with another key, so they count
    // as ordinary keys here.
    for (int key : {Qt::Key_A, Qt::Key_1, Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_Escape, Qt::Key_Space})
        QTest::addRow("not a modifier %x", key) << key << false;
}

void TestKeyboardState::modifierKeys() {
    QFETCH(int, key);
    QFETCH(bool, isModifier);
    QCOMPARE(isModifierKey(key), isModifier);
}

void TestKeyboardState::labels_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::newRow("letter is upper case") << int(Qt::Key_A) << "a"
                                          << "A";
    // With Ctrl held, the text is the control character 0x11 instead of a letter, so the label
    // must come from the key code.
    QTest::newRow("letter with Ctrl has no text") << int(Qt::Key_Q) << "\x11"
                                                  << "Q";
    QTest::newRow("digit") << int(Qt::Key_1) << "1"
                           << "1";
    // Return and the keypad's Enter have different key codes but share one label.
    QTest::newRow("Return") << int(Qt::Key_Return) << "\r"
                            << "Enter";
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "\r"
                                  << "Enter";
    // The label is the blank itself, which must not be trimmed away or mistaken for having no
    // label.
    QTest::newRow("space bar is one blank") << int(Qt::Key_Space) << " "
                                            << " ";
    QTest::newRow("F1") << int(Qt::Key_F1) << ""
                        << "F1";
    QTest::newRow("F24") << int(Qt::Key_F24) << ""
                         << "F24";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << "\x1b"
                            << "Escape";
    QTest::newRow("Tab") << int(Qt::Key_Tab) << "\t"
                         << "Tab";
    QTest::newRow("arrow") << int(Qt::Key_Left) << ""
                           << "Arrow Left";
    QTest::newRow("punctuation") << int(Qt::Key_Comma) << ","
                                 << ",";
    QTest::newRow("Latin-1 letter") << int(Qt::Key_Adiaeresis) << QString("ä") << QString("Ä");
    // Qt has no named constant for this letter. The number is the Unicode code point of the
    // capital letter, the form in which Qt reports such keys.
    QTest::newRow("Cyrillic letter") << int(0x0416) << QString("ж") << QString("Ж");
    // An empty label marks a key that cannot be shown by itself; modifiers are covered by
    // modifierWords instead.
    QTest::newRow("modifier key has no label") << int(Qt::Key_Shift) << ""
                                               << "";
    QTest::newRow("unknown key without text") << int(Qt::Key_unknown) << ""
                                              << "";
    // When the key code says nothing, the typed text is used, provided it is printable.
    QTest::newRow("unknown key with printable text") << int(Qt::Key_unknown) << "€"
                                                     << "€";
    // 0x7f is the delete control character, so there is nothing to display and the label stays
    // empty.
    QTest::newRow("unknown key with control text") << int(Qt::Key_unknown) << "\x7f"
                                                   << "";
}

void TestKeyboardState::labels() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, label);
    QCOMPARE(keyLabel(key, text), label);
}

// No application object is created, as the tested functions need neither an event loop nor a GUI.
QTEST_APPLESS_MAIN(TestKeyboardState)
#include "tst_keyboard_state.moc"
