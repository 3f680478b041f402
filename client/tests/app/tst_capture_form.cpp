/*
 * Checks the capture form on its own, with a callback in place of the window pipe. Each test
 * builds a FormFixture, fills or leaves the fields, shows the page and saves by mouse or keyboard,
 * then looks at the calls the callback recorded. A save is expected to give one call whose
 * argument is a compact JSON message, and a blank highlight to give an error text and no call. The
 * page has to be shown and exposed before a test relies on focus or sends input.
 */
#include "screens/capture/minimal_form_screen.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/text_field.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QtTest>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// One call as the page hands it to its callback. The members follow the order of the callback's
// parameters, which the braced append in FormFixture relies on.
struct SentCall {
    int target;
    QString method;
    QString argument;
};

// A capture form whose method calls are recorded instead of written to the window pipe.
struct FormFixture {
    // Declared before the page, so it is built first and destroyed last: the callback can append
    // to it for as long as the page lives.
    QList<SentCall> sent;
    MinimalFormPage page;

    // An empty optional opens the form with no text at all, which is a different case from an
    // empty string. The callback holds the address of this fixture, so a fixture must stay where
    // it was built.
    explicit FormFixture(const std::optional<QString>& highlight)
        : page(highlight, [this](int target, const QString& method, const QString& argument) {
            sent.append({target, method, argument});
        }) {
        page.resize(400, 450);
    }

    // Needs at least one recorded call, since last() may not be used on an empty list; check the
    // size of sent first. Text that is not JSON makes parse throw.
    Json lastMessage() const { return Json::parse(sent.last().argument.toStdString()); }
};

void typeInto(ui::TextField* field, const QString& text) {
    field->setText(text);
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the test of the same name.
class TestCaptureForm : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, and the switch is not tied to one page, so it covers every
    // form built here.
    void initTestCase() { ui::Animations::setEnabled(false); }

    void opensWithTheTextAndFocusOnSave();
    void blankHighlightIsRefused_data();
    void blankHighlightIsRefused();
    void messageCarriesTrimmedValuesAndNulls_data();
    void messageCarriesTrimmedValuesAndNulls();
    void keyboardSaves_data();
    void keyboardSaves();
    void enterInMultiLineFieldsDoesNotSave();
    void savingTwiceSendsTwoAndKeepsTheForm();
};

void TestCaptureForm::opensWithTheTextAndFocusOnSave() {
    FormFixture f(QStringLiteral("A copied line"));
    QCOMPARE(f.page.highlightField()->text(), QStringLiteral("A copied line"));
    QCOMPARE(f.page.highlightField()->label(), QStringLiteral("Highlighted Text"));
    QCOMPARE(f.page.sourceField()->label(), QStringLiteral("Source (Optional)"));
    QCOMPARE(f.page.commentField()->hint(), QStringLiteral("Add your thoughts..."));
    QCOMPARE(f.page.tagsField()->label(), QStringLiteral("Tags (comma-separated)"));
    QCOMPARE(f.page.highlightField()->maxLines(), 2);
    QCOMPARE(f.page.commentField()->maxLines(), 3);
    QVERIFY(!f.page.sourceField()->isMultiLine());
    QVERIFY(!f.page.tagsField()->isMultiLine());

    // Focus exists only in a window that is shown and active, so the page is shown first and the
    // check is repeated until it holds. The empty list after it proves that opening alone sends
    // nothing.
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    QTRY_VERIFY(f.page.saveButton()->hasFocus());
    QVERIFY(f.sent.isEmpty());
}

void TestCaptureForm::blankHighlightIsRefused_data() {
    QTest::addColumn<std::optional<QString>>("highlight");
    QTest::newRow("none") << std::optional<QString>();
    QTest::newRow("empty") << std::optional<QString>(QString());
    // Tabs and line breaks count as blank too, not just spaces.
    QTest::newRow("blanks") << std::optional<QString>(QStringLiteral(" \t\n  "));
}

void TestCaptureForm::blankHighlightIsRefused() {
    QFETCH(std::optional<QString>, highlight);
    FormFixture f(highlight);
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    QTest::mouseClick(f.page.saveButton(), Qt::LeftButton);
    QCOMPARE(f.page.highlightField()->errorText(), QStringLiteral("Highlight text cannot be empty!"));
    QVERIFY(f.sent.isEmpty());
}

void TestCaptureForm::messageCarriesTrimmedValuesAndNulls_data() {
    QTest::addColumn<QString>("highlight");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QByteArray>("expectedWithoutDate");

    // Only the outer blanks go: " focus , work " becomes "focus , work", with the spaces around
    // the comma kept. The tags travel as one string, not as a list.
    QTest::newRow("all filled, padded")
        << "  Deep work matters \n"
        << " https://example.org/book "
        << "\tmy note  "
        << " focus , work "
        << QByteArray(R"({"content":"Deep work matters","source":"https://example.org/book",)"
                      R"("comment":"my note","processed":0,"synced":0,"tags":"focus , work"})");
    QTest::newRow("optional empty") << "Text"
                                    << ""
                                    << ""
                                    << ""
                                    << QByteArray(
                                           R"({"content":"Text","source":null,"comment":null,"processed":0,)"
                                           R"("synced":0,"tags":null})");
    // Fields holding only blanks must end up as null, just like the empty ones in the row before,
    // and not as empty strings.
    QTest::newRow("optional blanks") << "Text"
                                     << "   "
                                     << " \n "
                                     << "  "
                                     << QByteArray(
                                            R"({"content":"Text","source":null,"comment":null,"processed":0,)"
                                            R"("synced":0,"tags":null})");
}

void TestCaptureForm::messageCarriesTrimmedValuesAndNulls() {
    QFETCH(QString, highlight);
    QFETCH(QString, source);
    QFETCH(QString, comment);
    QFETCH(QString, tags);
    QFETCH(QByteArray, expectedWithoutDate);

    FormFixture f(highlight);
    typeInto(f.page.sourceField(), source);
    typeInto(f.page.commentField(), comment);
    typeInto(f.page.tagsField(), tags);
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    // The message carries whole seconds, so its time can lie before the click: a save at
    // 12:00:05.700 is written as 12:00:05. One second of leeway keeps such a value inside the
    // range.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QTest::mouseClick(f.page.saveButton(), Qt::LeftButton);

    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].target, 0);
    QCOMPARE(f.sent[0].method, QStringLiteral("method_name"));

    // Keys in order, compact; the creation time is UTC without fraction or zone.
    const QString argument = f.sent[0].argument;
    // The leading comma is part of the match, so cutting the match out leaves the rest well
    // formed: {"content":"Text","created_date":"...","source":null becomes
    // {"content":"Text","source":null.
    static const QRegularExpression dateMember(
        QStringLiteral(R"re(,"created_date":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")re"));
    const auto match = dateMember.match(argument);
    QVERIFY2(match.hasMatch(), qPrintable(argument));
    // The date must come straight after the content, at the first comma of the message. This holds
    // only while no highlight in the rows contains a comma itself.
    QCOMPARE(match.capturedStart(), argument.indexOf(QLatin1String(",")));
    QString withoutDate = argument;
    withoutDate.remove(match.capturedStart(), match.capturedLength());
    // Compared as bytes, not as parsed JSON, so a changed key order or added white space fails as
    // well.
    QCOMPARE(withoutDate.toUtf8(), expectedWithoutDate);

    QDateTime created = QDateTime::fromString(match.captured(1), Qt::ISODate);
    // Text without a zone is read as local time. This keeps the digits and declares them UTC; two
    // hours east of UTC, 10:00 would otherwise count as 08:00 UTC and fall below the lower bound.
    created.setTimeSpec(Qt::UTC);
    QVERIFY(created >= before && created <= QDateTime::currentDateTimeUtc().addSecs(1));
}

void TestCaptureForm::keyboardSaves_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter on focused Save") << "save" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter on focused Save") << "save" << int(Qt::Key_Enter);
    QTest::newRow("Space on focused Save") << "save" << int(Qt::Key_Space);
    QTest::newRow("Enter in tags") << "tags" << int(Qt::Key_Return);
    QTest::newRow("Enter in source") << "source" << int(Qt::Key_Return);
}

void TestCaptureForm::keyboardSaves() {
    QFETCH(QString, where);
    QFETCH(int, key);
    FormFixture f(QStringLiteral("Keyboard"));
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    // Lets the form's own move of the focus to Save finish before the test puts the focus
    // elsewhere.
    QTRY_VERIFY(f.page.saveButton()->hasFocus());

    // The "save" rows keep this default; the other two names pick the single-line editor inside
    // the field.
    QWidget* target = f.page.saveButton();
    if (where == QLatin1String("tags"))
        target = f.page.tagsField()->lineEdit();
    else if (where == QLatin1String("source"))
        target = f.page.sourceField()->lineEdit();
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key(key));
    QTRY_COMPARE(f.sent.size(), 1);
    QCOMPARE(QString::fromStdString(f.lastMessage()["content"].get<std::string>()),
             QStringLiteral("Keyboard"));
}

void TestCaptureForm::enterInMultiLineFieldsDoesNotSave() {
    FormFixture f(QStringLiteral("Line"));
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    for (ui::TextField* field : {f.page.highlightField(), f.page.commentField()}) {
        QPlainTextEdit* editor = field->plainTextEdit();
        QVERIFY(editor);
        editor->setFocus();
        // With the cursor at the end the new line becomes the last character, which the check
        // below looks for. It shows that the key reached the editor and was used there.
        editor->moveCursor(QTextCursor::End);
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(field->text().endsWith(QLatin1Char('\n')));
    }
    // Delivers events still queued, so a save set off late by Enter would be seen by the check.
    QCoreApplication::processEvents();
    QVERIFY(f.sent.isEmpty());
}

// The form neither merges equal saves nor closes, clears or disables itself after one: two clicks
// give two calls, and the text and tags stay as they were.
void TestCaptureForm::savingTwiceSendsTwoAndKeepsTheForm() {
    FormFixture f(QStringLiteral("Twice"));
    typeInto(f.page.tagsField(), QStringLiteral("a,b"));
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    QTest::mouseClick(f.page.saveButton(), Qt::LeftButton);
    QTest::mouseClick(f.page.saveButton(), Qt::LeftButton);
    QCOMPARE(f.sent.size(), 2);
    QVERIFY(f.page.isVisible());
    QCOMPARE(f.page.highlightField()->text(), QStringLiteral("Twice"));
    QCOMPARE(f.page.tagsField()->text(), QStringLiteral("a,b"));
    QVERIFY(f.page.saveButton()->isEnabled());
}

// Supplies main() with an application object for the widgets. The .moc file is included after it
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestCaptureForm)
#include "tst_capture_form.moc"
