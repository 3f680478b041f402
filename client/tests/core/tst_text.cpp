/*
 * Checks the text, JSON and hotkey helpers against tables of inputs and expected results. Each
 * table slot fills rows for the slot of the same name, which fetches one row, calls the helper and
 * compares. The slots share their names with the free functions they test, so the calls need the
 * leading :: to reach the function instead of the member. The tests share no state and can run in
 * any order. Hotkey failures are checked through the exception's message, and the randomly drawn
 * identifiers through their form and their difference.
 */
#include "core/helper_keyboard.h"
#include "core/helper_parse.h"
#include "core/helper_text.h"

#include <QTest>

using Json = nlohmann::ordered_json;
using Modifiers = QList<Qt::KeyboardModifier>;
// Table cells are stored by meta type, so an optional string needs one before it can be a column.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestText : public QObject {
    Q_OBJECT

private slots:
    void truncateWithEllipsis_data();
    void truncateWithEllipsis();
    void toStartCase_data();
    void toStartCase();
    void sanitizeTextToSingleLine_data();
    void sanitizeTextToSingleLine();
    void sourceFromWindowTitle_data();
    void sourceFromWindowTitle();
    void fromControllerText_data();
    void fromControllerText();
    void jsonValueText_data();
    void jsonValueText();
    void parseDynamicListToStringList();
    void parseHotKey_data();
    void parseHotKey();
    void parseHotKeyErrors_data();
    void parseHotKeyErrors();
    void parseHotKeyDrawsNewIdentifiers();
};

void TestText::truncateWithEllipsis_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("expected");
    const QString exact(128, u'x');
    QTest::newRow("exactly the limit") << exact << 128 << exact;
    // The dots count towards the limit: 129 units at a limit of 128 become 125 units of text and
    // three dots, 128 in all.
    QTest::newRow("one over") << exact + u'y' << 128 << QString(125, u'x') + "...";
    QTest::newRow("short") << "abc" << 3 << "abc";
    // At a limit of 3 the dots take up the whole result and nothing of the text is left.
    QTest::newRow("minimum limit") << "abcd" << 3 << "...";
    // A character outside the BMP counts as two units and may be cut in half.
    QTest::newRow("surrogate pair counted as two")
        << QString::fromUtf8("ab\U0001F600") << 4 << QString::fromUtf8("ab\U0001F600");
}

void TestText::truncateWithEllipsis() {
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QString, expected);
    QCOMPARE(::truncateWithEllipsis(text, maxLength), expected);
}

void TestText::toStartCase_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("separator");
    QTest::addColumn<QString>("expected");
    // Without a separator the words are joined by a single blank, as the rows using it show.
    const std::optional<QString> none;
    QTest::newRow("underscore, &") << "personal_growth" << std::optional<QString>(" & ")
                                   << "Personal & Growth";
    QTest::newRow("hyphen, and") << "machine-learning" << std::optional<QString>(" and ")
                                 << "Machine And Learning";
    // "AI" keeps its capitals when it stands as a word of its own. The next row shows that
    // lower-case "ai" is treated like an ordinary word and becomes "Ai".
    QTest::newRow("AI kept whole") << "AI-powered" << std::optional<QString>(" & ") << "AI & Powered";
    QTest::newRow("ai capitalised") << "ai" << none << "Ai";
    QTest::newRow("camel case") << "lastWeek" << none << "Last Week";
    // A break is put only where a small letter meets a capital, giving "my" and "AIModel". The run
    // of capitals is not split, so the second word is not the special "AI" and is lowered after
    // its first letter.
    QTest::newRow("two capitals") << "myAIModel" << none << "My Aimodel";
    // A capital after a digit starts a new word, but a digit after a letter does not, so "top10"
    // stays together.
    QTest::newRow("digit before capital") << "top10List" << none << "Top10 List";
    // Three separators in a row make one break and no empty words between them.
    QTest::newRow("runs of dashes") << "a__-b" << none << "A B";
    QTest::newRow("empty") << "" << none << "";
    QTest::newRow("leading blanks") << "   deep work" << none << "Deep Work";
    QTest::newRow("upper case lowered") << "BUSINESS" << none << "Business";
}

void TestText::toStartCase() {
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, separator);
    QFETCH(QString, expected);
    QCOMPARE(::toStartCase(text, separator), expected);
}

void TestText::sanitizeTextToSingleLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Two line breaks in a row shrink to one blank, so no gap marks the empty line.
    QTest::newRow("CRLF pairs") << "first line\r\n\r\nsecond line"
                                << "first line second line";
    // Text without a letter or digit gives an empty result, even though the next row keeps a full
    // stop that follows letters.
    QTest::newRow("only punctuation") << "!?,;:()"
                                      << "";
    // Only the outer blanks are trimmed; the double blank and the tab inside pass through
    // unchanged.
    QTest::newRow("keeps inner blanks and tabs") << " a  b\tc. "
                                                 << "a  b\tc.";
    // The "é" and the "#" are removed without a replacement. The blanks on both sides of the "#"
    // remain, which is why two stand before "1_2"; the underscore is kept.
    QTest::newRow("drops non-ASCII letters") << QString::fromUtf8("café # 1_2") << "caf  1_2";
}

void TestText::sanitizeTextToSingleLine() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::sanitizeTextToSingleLine(text), expected);
}

void TestText::sourceFromWindowTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("source");
    QTest::newRow("reader") << "The Selfish Gene - Foliate"
                            << "The Selfish Gene";
    // Only the part after the last separator is taken for the application, so the earlier " -
    // Wikipedia" stays in the source.
    QTest::newRow("browser, em dash") << "Attention - Wikipedia \u2014 Mozilla Firefox"
                                      << "Attention - Wikipedia";
    QTest::newRow("browser, hyphen") << "Notes on reading - Chromium"
                                     << "Notes on reading";
    // The bar is the last separator here, and one cut is made: "x" goes, while the en dash and the
    // name after it stay.
    QTest::newRow("en dash and bar") << "Chapter 3 \u2013 Evince | x"
                                     << "Chapter 3 \u2013 Evince";
    QTest::newRow("no application name") << "  Letters to a Young Poet  "
                                         << "Letters to a Young Poet";
    // A hyphen separates only with blanks around it.
    QTest::newRow("a hyphen inside a word stays") << "Self-Reliance"
                                                  << "Self-Reliance";
    // Cutting here would leave no source at all, so the title is returned as it is.
    QTest::newRow("only a separator and a name") << "- Foliate"
                                                 << "- Foliate";
}

void TestText::sourceFromWindowTitle() {
    QFETCH(QString, title);
    QFETCH(QString, source);
    QCOMPARE(::sourceFromWindowTitle(title), source);
}

void TestText::fromControllerText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("expected");
    // Blank input gives no value rather than an empty string, so callers can tell that nothing was
    // entered.
    QTest::newRow("blanks only") << "   " << std::optional<QString>();
    QTest::newRow("empty") << "" << std::optional<QString>();
    // Line breaks are trimmed along with blanks.
    QTest::newRow("word with blanks") << "  word \n" << std::optional<QString>("word");
}

void TestText::fromControllerText() {
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(::fromControllerText(text), expected);
}

void TestText::jsonValueText_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("string unquoted") << R"("abc")"
                                     << "abc";
    QTest::newRow("integer") << "42"
                             << "42";
    QTest::newRow("negative integer") << "-7"
                                      << "-7";
    // A number written as a float keeps its fraction, so 3.0 does not turn into the integer text
    // "3".
    QTest::newRow("float with zero fraction") << "3.0"
                                              << "3.0";
    QTest::newRow("float") << "0.1"
                           << "0.1";
    // The text comes from the parsed value and not from the spelling in the source: 1e2 is a float
    // of 100 and is written "100.0".
    QTest::newRow("exponent written") << "1e2"
                                      << "100.0";
    QTest::newRow("large float") << "1e21"
                                 << "1e+21";
    // Small values are still written out at this size; the next row, 1.5e-7, is already in
    // exponent form.
    QTest::newRow("small float") << "0.000001"
                                 << "0.000001";
    QTest::newRow("tiny float") << "1.5e-7"
                                << "1.5e-7";
    // The sign of a negative zero survives.
    QTest::newRow("negative zero") << "-0.0"
                                   << "-0.0";
    QTest::newRow("null") << "null"
                          << "null";
    QTest::newRow("boolean") << "true"
                             << "true";
    // Strings and object keys lose their quotes at any depth shown here, while lists and objects
    // keep their brackets and a blank after each comma.
    QTest::newRow("nested") << R"([1, [2.5, "x"], {"a": null}])"
                            << "[1, [2.5, x], {a: null}]";
}

void TestText::jsonValueText() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(::jsonValueText(Json::parse(json.toStdString())), expected);
}

void TestText::parseDynamicListToStringList() {
    // Elements that are not strings are turned into text instead of being skipped, so a null
    // becomes the word "null" and the list keeps its length.
    QCOMPARE(::parseDynamicListToStringList(Json::parse(R"([1, null, "tag", true])")),
             QStringList({"1", "null", "tag", "true"}));
    // Anything but an array gives an empty list: a lone string is not wrapped into a list of one,
    // and neither null nor an object raises an error.
    QCOMPARE(::parseDynamicListToStringList(Json::parse(R"("single")")), QStringList());
    QCOMPARE(::parseDynamicListToStringList(Json()), QStringList());
    QCOMPARE(::parseDynamicListToStringList(Json::parse(R"({"a": 1})")), QStringList());
}

void TestText::parseHotKey_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<Modifiers>("modifiers");
    QTest::newRow("default") << "Alt + Shift + 1" << int(Qt::Key_1)
                             << Modifiers{Qt::AltModifier, Qt::ShiftModifier};
    // Both spellings of Enter map to Key_Return, not to the separate Key_Enter of the number pad.
    QTest::newRow("ENTER") << "Ctrl + ENTER" << int(Qt::Key_Return) << Modifiers{Qt::ControlModifier};
    QTest::newRow("Enter") << "Enter" << int(Qt::Key_Return) << Modifiers{};
    // "escape" is accepted as a key, then replaced by Space because the last key wins.
    QTest::newRow("escape and space")
        << "Meta + escape + Space" << int(Qt::Key_Space) << Modifiers{Qt::MetaModifier};
    QTest::newRow("lower-case letter") << "a" << int(Qt::Key_A) << Modifiers{};
    QTest::newRow("extra blanks") << "Ctrl  +  z" << int(Qt::Key_Z) << Modifiers{Qt::ControlModifier};
    QTest::newRow("last key wins") << "A + B" << int(Qt::Key_B) << Modifiers{};
    // A repeated modifier is listed once, at the place where it first appeared: Shift, then Alt.
    QTest::newRow("repeated modifier")
        << "Shift + Alt + Shift + X" << int(Qt::Key_X) << Modifiers{Qt::ShiftModifier, Qt::AltModifier};
}

void TestText::parseHotKey() {
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(Modifiers, modifiers);
    const HotKey hotKey = ::parseHotKey(text);
    QCOMPARE(int(hotKey.key), key);
    // Lists compare element by element, so this checks the order of the modifiers as well as their
    // presence.
    QCOMPARE(hotKey.modifiers, modifiers);
    QCOMPARE(hotKey.scope, HotKeyScope::System);
    // Text that is no UUID parses to a null one, whose version is not Random, so this also checks
    // that the identifier is well formed.
    QCOMPARE(QUuid::fromString(hotKey.identifier).version(), QUuid::Random);
}

void TestText::parseHotKeyErrors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Modifier names are case-sensitive, so "alt" is looked up as a key and refused. The message
    // names the first part that fails.
    QTest::newRow("lower-case modifiers") << "alt + shift + 1"
                                          << "Unsupported key: alt";
    // Parts are split at a plus sign with blanks around it; without them the whole text is taken
    // as one key name.
    QTest::newRow("no blanks") << "Ctrl+A"
                               << "Unsupported key: Ctrl+A";
    QTest::newRow("function key") << "Ctrl + F1"
                                  << "Unsupported key: F1";
    QTest::newRow("space bar label") << "Ctrl +  "
                                     << "Unsupported key: ";
    // The part after the separator is empty and is reported as an unsupported key, not silently
    // dropped.
    QTest::newRow("blank key after separator") << "Ctrl + "
                                               << "Unsupported key: ";
    QTest::newRow("empty") << ""
                           << "Unsupported key: ";
    QTest::newRow("punctuation") << "Alt + ;"
                                 << "Unsupported key: ;";
    // Each part is valid here, so the failure shows up only at the end and has its own message,
    // quoting the full text.
    QTest::newRow("modifiers only") << "Ctrl + Shift"
                                    << R"(Invalid hotkey string: no main key found in "Ctrl + Shift")";
}

void TestText::parseHotKeyErrors() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        ::parseHotKey(text);
        // Reached only when nothing was thrown. An exception of another type is not caught below
        // and fails the test as well.
        QFAIL("parseHotKey accepted the text");
    } catch (const HotKeyFormatError& e) {
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
}

void TestText::parseHotKeyDrawsNewIdentifiers() {
    // Equal texts give different identifiers, so two parsed hotkeys can't be matched by
    // identifier.
    QVERIFY(::parseHotKey("Alt + Shift + 1").identifier != ::parseHotKey("Alt + Shift + 1").identifier);
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
