/*
 * Exercises the text field in its three forms: single-line, multi-line and dropdown. The tests set
 * text from code or type it with simulated keys, then check the error text, the signals and the
 * height. Two sample validators stand in for a form's rules, and the table-driven tests choose one
 * by name. Error texts appear through validate(), or on user edits once setValidateOnChange() is
 * on. Tests that depend on layout or focus show the widget first.
 */
#include "ui/animation.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using ui::TextField;

namespace {

// A validator returns the message to show, or nullopt when the text is fine. This one trims for
// the test alone, so blanks such as " \t\n " are refused while "  words  " passes with its spaces
// kept.
std::optional<QString> highlightRule(const QString& text) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("Highlight text cannot be empty!");
    return std::nullopt;
}

std::optional<QString> emailRule(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
    // Empty text would fail the pattern too, so it is tested first to get its own message.
    if (text.isEmpty())
        return QStringLiteral("Email cannot be empty");
    if (!pattern.match(text).hasMatch())
        return QStringLiteral("Enter a valid email address");
    return std::nullopt;
}

// Any name other than "highlight" gives emailRule, so a new rule needs its own case here before a
// table row can name it.
TextField::Validator rule(const QString& name) {
    return name == "highlight" ? highlightRule : emailRule;
}

} // namespace

class TestTextField : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    void validateShowsTheValidatorsText_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty highlight") << "highlight"
                                         << ""
                                         << "Highlight text cannot be empty!";
        QTest::newRow("blank highlight") << "highlight"
                                         << " \t\n "
                                         << "Highlight text cannot be empty!";
        QTest::newRow("highlight") << "highlight"
                                   << "  words  "
                                   << "";
        QTest::newRow("empty email") << "email"
                                     << ""
                                     << "Email cannot be empty";
        QTest::newRow("no dot after at") << "email"
                                         << "reader@example"
                                         << "Enter a valid email address";
        QTest::newRow("email") << "email"
                               << "reader@example.org"
                               << "";
    }

    void validateShowsTheValidatorsText() {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(QString, error);
        // A limit of 1 gives the single-line editor and 3 the multi-line one; validation must
        // behave the same in both.
        for (int maxLines : {1, 3}) {
            TextField field(TextField::Variant::Outlined, 1, maxLines);
            // The fetched column is a local variable that is also called rule and hides the
            // function, hence the leading colons.
            field.setValidator(::rule(rule));
            field.setText(text);
            // Measured before validate(), while no error line is present, as the base for the
            // comparison below.
            const int plainHeight = field.sizeHint().height();
            QVERIFY(field.errorText().isEmpty()); // nothing is checked before validate()
            QCOMPARE(field.validate(), error.isEmpty());
            QCOMPARE(field.errorText(), error);
            // The error line takes room under the field.
            QCOMPARE(field.sizeHint().height() > plainHeight, !error.isEmpty());
        }
    }

    void validationRunsAgainOnlyWhenAsked() {
        TextField field;
        field.setValidator(emailRule);
        field.show();
        field.validate();
        QCOMPARE(field.errorText(), QStringLiteral("Email cannot be empty"));
        QTest::keyClicks(field.editor(), QStringLiteral("reader@example.org"));
        // The typed address is valid by now, but the old message stays because nobody has called
        // validate() again.
        QCOMPARE(field.errorText(), QStringLiteral("Email cannot be empty"));

        // Checking while the user edits: each keystroke, but not text the program puts in.
        field.setValidateOnChange(true);
        field.setText(QString());
        QCOMPARE(field.errorText(), QStringLiteral("Email cannot be empty"));
        QTest::keyClicks(field.editor(), QStringLiteral("reader@"));
        QCOMPARE(field.errorText(), QStringLiteral("Enter a valid email address"));
        // By emailRule the message clears at the "r" of ".org", when two letters follow the dot,
        // and the "g" keeps it clear.
        QTest::keyClicks(field.editor(), QStringLiteral("example.org"));
        QCOMPARE(field.text(), QStringLiteral("reader@example.org"));
        QCOMPARE(field.errorText(), QString());
        field.setText(QStringLiteral("broken"));
        // "broken" would fail emailRule, so the missing error shows that setText() ran no check.
        QCOMPARE(field.errorText(), QString());
    }

    void dropdownValidatesTheChosenEntry() {
        // dropdown() returns a bare pointer to a field without a parent, so the test has to delete
        // it.
        std::unique_ptr<TextField> field(
            TextField::dropdown(TextField::Variant::Outlined, {"Auto", "Tasks"}));
        field->setValidator([](const QString& text) -> std::optional<QString> {
            if (text.isEmpty())
                return QStringLiteral("Please select a summarization type");
            return std::nullopt;
        });
        QCOMPARE(field->text(), QStringLiteral("Auto"));
        // Index -1 means no entry is chosen; text() is then empty, which is what the validator
        // looks for.
        field->comboBox()->setCurrentIndex(-1);
        QVERIFY(!field->validate());
        QCOMPARE(field->errorText(), QStringLiteral("Please select a summarization type"));

        // Created after the index went to -1, so that change is not counted and choosing "Tasks"
        // gives exactly one signal.
        QSignalSpy changed(field.get(), &TextField::textChanged);
        field->comboBox()->setCurrentIndex(1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(field->text(), QStringLiteral("Tasks"));
        QVERIFY(field->validate());
        // On a dropdown, setText() selects the entry with that text: "Auto" is back at index 0.
        field->setText(QStringLiteral("Auto"));
        QCOMPARE(field->comboBox()->currentIndex(), 0);
    }

    void enterSubmitsOnlySingleLineFields_data() {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("submits");
        QTest::newRow("single line") << 1 << true;
        QTest::newRow("multi-line") << 3 << false;
    }

    void enterSubmitsOnlySingleLineFields() {
        QFETCH(int, maxLines);
        QFETCH(bool, submits);
        TextField field(TextField::Variant::Borderless, 1, maxLines);
        field.resize(300, field.sizeHint().height());
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QSignalSpy submitted(&field, &TextField::submitted);
        QSignalSpy changed(&field, &TextField::textChanged);
        QTest::keyClicks(field.editor(), QStringLiteral("tag"));
        QTest::keyClick(field.editor(), Qt::Key_Return);
        // Return submits a single-line field and leaves its text as "tag". In a multi-line field
        // it is ordinary input, so nothing is submitted and the text becomes "tag\n".
        QCOMPARE(submitted.size(), submits ? 1 : 0);
        if (submits)
            QCOMPARE(submitted.first().first().toString(), QStringLiteral("tag"));
        QCOMPARE(field.text(), submits ? QStringLiteral("tag") : QStringLiteral("tag\n"));
        // Typing emits textChanged several times; the last signal must carry the complete text.
        QCOMPARE(changed.last().first().toString(), field.text());
    }

    void heightFollowsLinesBetweenMinAndMax_data() {
        QTest::addColumn<int>("minLines");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("textLines");
        QTest::addColumn<int>("visible");
        // The expected count is the number of text lines held between min and max: 0 lines show as
        // 1, 7 show as 3, and 1 line with a minimum of 2 shows as 2.
        QTest::newRow("empty, min 1") << 1 << 3 << 0 << 1;
        QTest::newRow("two lines") << 1 << 3 << 2 << 2;
        QTest::newRow("beyond max scrolls") << 1 << 3 << 7 << 3;
        QTest::newRow("below min") << 2 << 3 << 1 << 2;
    }

    void heightFollowsLinesBetweenMinAndMax() {
        QFETCH(int, minLines);
        QFETCH(int, maxLines);
        QFETCH(int, textLines);
        QFETCH(int, visible);
        TextField field(TextField::Variant::Borderless, minLines, maxLines);
        field.resize(400, field.sizeHint().height());
        field.show();
        // This is the height of the empty editor, which is minLines tall: two lines in the "below
        // min" row, one in the others.
        const int oneLineEditor = field.editor()->height();
        QStringList lines;
        for (int i = 0; i < textLines; ++i)
            lines << QStringLiteral("line %1").arg(i + 1);
        field.setText(lines.join(QChar::LineFeed));
        QCOMPARE(field.visibleLines(), visible);
        const int lineHeight = QFontMetrics(field.editor()->font()).lineSpacing();
        // Growth is counted from minLines: seven lines with limits 1 and 3 add (3 - 1) = 2 line
        // heights, and one line with a minimum of 2 adds none.
        QCOMPARE(field.editor()->height(), oneLineEditor + (visible - minLines) * lineHeight);
        // The scroll bar is allowed only when text is cut off, as with 7 lines against a maximum
        // of 3; otherwise the field grows instead.
        QCOMPARE(field.plainTextEdit()->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded,
                 textLines > maxLines);
    }

    void longLineWrapsIntoMoreVisibleLines() {
        TextField field(TextField::Variant::Borderless, 1, 2);
        field.resize(200, field.sizeHint().height());
        field.show();
        field.setText(QStringLiteral("a highlight long enough to wrap onto a second line at this width"));
        // The text has no line break, so visibleLines() must count wrapped rows. The maximum of 2
        // keeps the result the same if a font wraps it into more.
        QCOMPARE(field.visibleLines(), 2);
    }

    // An empty, unfocused field shows its label where the hint would go, so the hint may appear
    // only after focus has moved the label away. A second widget is there to take the focus back.
    void hintWaitsForTheLabelToFloat() {
        QWidget window;
        auto* field = new TextField(TextField::Variant::Outlined);
        field->setParent(&window);
        auto* other = new QLineEdit(&window);
        other->move(0, 100);
        field->setLabel(QStringLiteral("Notification Email"));
        field->setHint(QStringLiteral("you@example.org"));
        window.show();
        // Keyboard focus goes only to widgets of the active window, so the focus steps below have
        // to wait for it.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QCOMPARE(field->lineEdit()->placeholderText(), QString()); // the resting label holds that place

        QSignalSpy focus(field, &TextField::focusChanged);
        field->setFocus();
        // Focus changes may be delivered through the event loop, so the check is repeated until
        // the signal arrives or time runs out.
        QTRY_COMPARE(focus.size(), 1);
        QCOMPARE(focus.first().first().toBool(), true);
        QCOMPARE(field->lineEdit()->placeholderText(), QStringLiteral("you@example.org"));
        other->setFocus();
        QTRY_COMPARE(focus.size(), 2);
        QCOMPARE(focus.last().first().toBool(), false);
    }
};

QTEST_MAIN(TestTextField)
#include "tst_text_field.moc"
