// The full capture screen's form against fake services: validation, tags, the posted body, and what
// a successful or refused save leaves behind.
#include "core/helper_date.h"
#include "fake_backend.h"
#include "screens/capture/capture_highlight_screen.h"
#include "ui/animation.h"
#include "ui/chip.h"
#include "ui/icon_button.h"
#include "ui/message_bar.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// A form in a shown window, built anew for each test row. Members are constructed in this order
// and destroyed in reverse, so the fake services exist before the form that takes them and are
// destroyed after the window and the subscription.
struct Form {
    FakeScreenContext fake;
    QWidget window;
    CaptureHighlightForm* form = new CaptureHighlightForm(fake, &window);
    int announced = 0;
    // The callback holds a pointer to this object, so a Form must stay where it was built. The
    // counter is declared first so that it is ready before a call can come and still there when
    // the subscription ends.
    Subscription subscription = fake.highlightUpdate.subscribe([this] { ++announced; });

    // The window has no layout, so the form needs a size of its own. Showing the window makes the
    // chips visible and gives the mouse clicks of the tests a real target.
    Form() {
        window.resize(800, 700);
        form->resize(800, 700);
        window.show();
    }
    // Replaces the whole text at once and sends no key events; the Enter test types into the inner
    // line edit instead.
    void type(ui::TextField* field, const QString& text) { field->setText(text); }
    // An empty string means that no message bar is up, so a test can wait for a text without
    // checking for the bar first.
    QString message() const {
        const auto* bar = ui::MessageBarManager::find(&window);
        return bar ? bar->text() : QString();
    }
    QStringList chipTexts() const {
        QStringList texts;
        for (const ui::Chip* chip : form->tagChips()->findChildren<ui::Chip*>())
            if (!chip->isHidden()) // removed chips are hidden at once and deleted a moment later
                texts << chip->text();
        return texts;
    }
};

} // namespace

class TestCaptureHighlightScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Both settings apply to the whole process, so making them once before the first test is
        // enough.
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    void opensEmptyWithTodaysDate() {
        Form f;
        for (ui::TextField* field : {f.form->sourceField(), f.form->highlightField(), f.form->commentField()})
            QVERIFY(field->text().isEmpty());
        QVERIFY(f.form->tags().isEmpty());
        // The expected date comes from the fake clock, so the test does not depend on the day it
        // runs. It is the local date, which near midnight can differ from the UTC one.
        const QString today = QStringLiteral("📅 ") + dateUTCToCalendarString(f.fake.clock.now().toLocal());
        // One label with exactly this text is enough, wherever it stands in the form.
        bool shown = false;
        for (const ui::TextLabel* label : f.form->findChildren<ui::TextLabel*>())
            shown = shown || label->text() == today;
        QVERIFY(shown);
    }

    void blankHighlightIsRefused_data() {
        QTest::addColumn<QString>("highlight");
        QTest::newRow("empty") << QString();
        // Blanks, a line break and a tab together count as empty, so the check has to look at the
        // trimmed text and not at its length.
        QTest::newRow("blanks") << QStringLiteral("  \n\t ");
    }

    void blankHighlightIsRefused() {
        QFETCH(QString, highlight);
        Form f;
        f.type(f.form->highlightField(), highlight);
        f.form->save();
        QCOMPARE(f.form->highlightField()->errorText(), QStringLiteral("Highlight text cannot be empty!"));
        QVERIFY(f.fake.rest.calls.isEmpty());
        // The announcement can arrive through the event loop, as the wait in the successful save
        // shows. Without this pause the count could be 0 merely because nothing had been delivered
        // yet.
        QTest::qWait(10);
        QCOMPARE(f.announced, 0);
    }

    // Each row adds its tags one by one, then removes one chip if "removed" is not empty. The last
    // column is what the input holds afterwards: a tag that was taken clears it, a refused one
    // stays.
    void tags_data() {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("inputAfter");
        QTest::newRow("in the order added")
            << QStringList{"b", "a"} << QString() << QStringList{"b", "a"} << "";
        QTest::newRow("a duplicate stays in the input")
            << QStringList{"a", "a"} << QString() << QStringList{"a"} << "a";
        QTest::newRow("empty input changes nothing") << QStringList{""} << QString() << QStringList{} << "";
        // Tags are kept exactly as typed, unlike the highlight, source and comment, which are
        // trimmed. That is also why "a" and "a " in the next row are two tags.
        QTest::newRow("blanks only is a tag") << QStringList{"  "} << QString() << QStringList{"  "} << "";
        QTest::newRow("a trailing blank differs")
            << QStringList{"a", "a "} << QString() << QStringList{"a", "a "} << "";
        QTest::newRow("removing a chip") << QStringList{"a", "b", "c"} << "b" << QStringList{"a", "c"} << "";
    }

    void tags() {
        QFETCH(QStringList, added);
        QFETCH(QString, removed);
        QFETCH(QStringList, tags);
        QFETCH(QString, inputAfter);
        Form f;
        for (const QString& tag : added) {
            // The text is set again before each click, so a refused duplicate left in the input
            // does not run into the next tag.
            f.form->tagInput()->setText(tag);
            QTest::mouseClick(f.form->addTagButton(), Qt::LeftButton);
        }
        if (!removed.isEmpty()) {
            // A real click on the chip's close icon: the chip is removed while it is still handling it.
            for (ui::Chip* chip : f.form->tagChips()->findChildren<ui::Chip*>()) {
                if (chip->text() == removed && chip->isVisible()) {
                    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->closeRect().center());
                    // The clicked chip is on its way to deletion and the list holds plain
                    // pointers, so the loop must not go on after the click.
                    break;
                }
            }
        }
        // The form's own list and the chips on screen are compared separately, since a removal has
        // to reach both.
        QCOMPARE(f.form->tags(), tags);
        QCOMPARE(f.chipTexts(), tags);
        QCOMPARE(f.form->tagInput()->text(), inputAfter);
    }

    void enterInTheTagInputAddsIt() {
        Form f;
        // The keys go to the inner line edit, because that is the widget that handles typing; the
        // text field only wraps it.
        QTest::keyClicks(f.form->tagInput()->lineEdit(), QStringLiteral("focus"));
        QTest::keyClick(f.form->tagInput()->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.form->tags(), QStringList{"focus"});
    }

    void savePostsTheBodyInOrder_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QByteArray>("sourceJson");
        QTest::addColumn<QByteArray>("commentJson");
        QTest::addColumn<QByteArray>("tagsJson");
        QTest::newRow("everything, trimmed") << " Book "
                                             << " mine " << QStringList{"x", "y"} << QByteArray("\"Book\"")
                                             << QByteArray("\"mine\"") << QByteArray("[\"x\",\"y\"]");
        // A source of three blanks is trimmed to nothing and sent as null, just like the empty
        // comment. Missing tags are sent as an empty list and not as null.
        QTest::newRow("blank source and comment are null, no tags")
            << "   "
            << "" << QStringList{} << QByteArray("null") << QByteArray("null") << QByteArray("[]");
    }

    void savePostsTheBodyInOrder() {
        QFETCH(QString, source);
        QFETCH(QString, comment);
        QFETCH(QStringList, tags);
        QFETCH(QByteArray, sourceJson);
        QFETCH(QByteArray, commentJson);
        QFETCH(QByteArray, tagsJson);
        Form f;
        QSignalSpy closing(f.form, &CaptureHighlightForm::closeRequested);
        f.type(f.form->highlightField(), QStringLiteral("  Less, but better.  "));
        f.type(f.form->sourceField(), source);
        f.type(f.form->commentField(), comment);
        for (const QString& tag : tags)
            f.form->addTag(tag);
        f.form->save();
        QCOMPARE(f.fake.rest.calls.size(), 1);
        const FakeCall& call = f.fake.rest.calls.first();
        QCOMPARE(call.operation, QStringLiteral("insertHighlight"));
        QCOMPARE(call.token, QStringLiteral("test-token"));
        // The body is compared as text and not as parsed JSON, so the order of the keys is checked
        // too: content, createdDate, source, comment, tags.
        const QByteArray expected = "{\"content\":\"Less, but better.\",\"createdDate\":\"" +
                                    dateUTCToISOString(f.fake.clock.now()).toUtf8() +
                                    "\",\"source\":" + sourceJson + ",\"comment\":" + commentJson +
                                    ",\"tags\":" + tagsJson + "}";
        QCOMPARE(QByteArray::fromStdString(call.body.dump()), expected);

        // The fake leaves the post open until it is answered here, so what follows is the effect
        // of the answer and not of pressing save.
        f.fake.rest.writes.last().resolve({});
        // Waiting for the announcement first lets the close request and the message be checked
        // without waits of their own.
        QTRY_COMPARE(f.announced, 1);
        QCOMPARE(closing.size(), 1);
        QCOMPARE(f.message(), QStringLiteral("Highlight saved successfully!"));
    }

    void refusedSaveKeepsEverything() {
        Form f;
        f.type(f.form->highlightField(), QStringLiteral("Text"));
        f.type(f.form->sourceField(), QStringLiteral("Src"));
        f.type(f.form->commentField(), QStringLiteral("Note"));
        f.form->addTag(QStringLiteral("t"));
        QSignalSpy closing(f.form, &CaptureHighlightForm::closeRequested);
        f.form->save();
        f.form->save(); // a second press while the first post is under way sends nothing
        QCOMPARE(f.fake.rest.calls.size(), 1);
        f.fake.rest.writes.last().reject(RestError::sending(QNetworkReply::ConnectionRefusedError, {}));
        // The message shows that the refusal has been handled. Only after it do the zero counts
        // below mean that nothing was closed or announced.
        QTRY_COMPARE(f.message(), QStringLiteral("Failed to save highlight. Please try again."));
        QCOMPARE(closing.size(), 0);
        QCOMPARE(f.announced, 0);
        QCOMPARE(f.form->highlightField()->text(), QStringLiteral("Text"));
        QCOMPARE(f.form->sourceField()->text(), QStringLiteral("Src"));
        QCOMPARE(f.form->commentField()->text(), QStringLiteral("Note"));
        QCOMPARE(f.form->tags(), QStringList{"t"});
        // The calls go from 1 to 2, so the block that swallowed the second press was lifted by the
        // refusal.
        f.form->save(); // and it can be saved again
        QCOMPARE(f.fake.rest.calls.size(), 2);
    }
};

QTEST_MAIN(TestCaptureHighlightScreen)
#include "tst_capture_highlight_screen.moc"
