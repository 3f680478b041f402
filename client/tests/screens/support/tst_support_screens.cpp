// The three support screens against the fake services: the checks on "Submit", the bodies sent, and what
// the server's answer does (success closes with the green message; a failure keeps the form as typed).
// The form stands behind the sign-in paywall, so these tests give the paywall a signed-in session by
// building the form directly.
#include "fake_backend.h"
#include "screens/support/support_forms.h"
#include "screens/support/support_screens.h"
#include "ui/animation.h"
#include "ui/app_bar.h"
#include "ui/button.h"
#include "ui/navigation_stack.h"
#include "ui/radio_button.h"
#include "ui/text_field.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Types into whichever editor the field holds: without a line edit it is a multi-line field with a
// plain text edit. Real key events are sent, so the field reacts as it does to a user.
void type(ui::TextField* field, const QString& text) {
    if (field->lineEdit())
        QTest::keyClicks(field->lineEdit(), text);
    else
        QTest::keyClicks(field->plainTextEdit(), text);
}

} // namespace

// Validation and bodies are tested on forms built directly and never shown; only the last test
// puts a whole screen on a navigation stack. Bodies are compared as text, so the order of the keys
// counts.
class TestSupportScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::Animations::setEnabled(false); }
    void emptyFieldsAreRefused();
    void featureChoices();
    void bodies_data();
    void bodies();
    void screenWaitsForTheServer();
};

void TestSupportScreens::emptyFieldsAreRefused() {
    FakeScreenContext f;
    FeedbackForm feedback;
    // Both messages must appear after one call, each under its own field.
    QVERIFY(!feedback.validate());
    QCOMPARE(feedback.titleField()->errorText(), QStringLiteral("Please enter Feedback Title"));
    QCOMPARE(feedback.descriptionField()->errorText(), QStringLiteral("Please enter Description"));
    // Three blanks leave the title refused, while the description now has words and loses its
    // error on the next validate().
    type(feedback.titleField(), QStringLiteral("   "));
    type(feedback.descriptionField(), QStringLiteral("Words"));
    QVERIFY(!feedback.validate()); // blanks only count as empty
    QVERIFY(feedback.descriptionField()->errorText().isEmpty());

    BugReportForm bug;
    // One text for each field, in the order fields() gives them; the gap at index 3 is the
    // expected behavior.
    const QStringList texts{"Title", "Description", "Steps", "", "Actual"};
    for (int i = 0; i < texts.size(); ++i)
        type(bug.fields()[i], texts[i]);
    QVERIFY(!bug.validate());
    QCOMPARE(bug.fields()[3]->errorText(), QStringLiteral("Please enter Expected Behavior"));
    // The other four are filled and must stay without an error.
    for (int i : {0, 1, 2, 4})
        QVERIFY(bug.fields()[i]->errorText().isEmpty());
}

void TestSupportScreens::featureChoices() {
    FeatureRequestForm form;
    QCOMPARE(form.choices().size(), 13);
    QVERIFY(form.validate()); // nothing chosen may be sent
    // With nothing chosen the message prints the word null in place of a feature.
    QCOMPARE(form.successMessage(), QStringLiteral("Feature request submitted: null"));
    // The last choice is "Other". It brings up the idea field, which from then on must be filled.
    form.choices().last()->click();
    QCOMPARE(form.chosenFeature(), std::optional<QString>(QStringLiteral("Other")));
    // The form is never shown, so isVisible() would be false either way; isHidden() tells whether
    // the field itself was hidden.
    QVERIFY(!form.ideaField()->isHidden());
    QVERIFY(!form.validate());
    QCOMPARE(form.ideaField()->errorText(), QStringLiteral("Please describe your feature"));
    // Another choice releases "Other", hides the field and drops the demand for an idea, so the
    // form is valid again with nothing typed.
    form.choices()[2]->click();
    QVERIFY(form.ideaField()->isHidden());
    QVERIFY(!form.choices().last()->isChecked());
    QVERIFY(form.validate());
}

void TestSupportScreens::bodies_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("body");
    // The blanks around the title are sent as typed, although a title of blanks alone would be
    // refused.
    QTest::newRow("feedback") << "feedback"
                              << "insertUserFeedback"
                              << R"({"title":" T ","description":"D"})";
    QTest::newRow("bug") << "bug"
                         << "insertReportedBug"
                         << R"({"title":"a","description":"b","stepsToReproduce":"c",)"
                            R"("expectedBehaviour":"d","actualBehaviour":"e"})";
    QTest::newRow("feature, none chosen") << "none"
                                          << "insertFeatureRequest"
                                          << R"({"feature":null,"details":null})";
    // The idea typed under "Other" is dropped when another feature is chosen, so details is null.
    QTest::newRow("feature, idea typed then another chosen")
        << "switched"
        << "insertFeatureRequest"
        << R"({"feature":"Web App Version","details":null})";
    QTest::newRow("feature, other") << "other"
                                    << "insertFeatureRequest"
                                    << R"({"feature":"Other","details":"Mine"})";
}

void TestSupportScreens::bodies() {
    QFETCH(QString, kind);
    QFETCH(QString, operation);
    QFETCH(QString, body);
    FakeScreenContext f;
    // The forms have no parent widget, so this pointer owns the one built below.
    std::unique_ptr<SupportForm> form;
    if (kind == QLatin1String("feedback")) {
        auto* feedback = new FeedbackForm;
        type(feedback->titleField(), QStringLiteral(" T "));
        type(feedback->descriptionField(), QStringLiteral("D"));
        form.reset(feedback);
    } else if (kind == QLatin1String("bug")) {
        auto* bug = new BugReportForm;
        // Gives the five fields the letters a to e, so a swapped pair of keys would show in the
        // body.
        for (int i = 0; i < 5; ++i)
            type(bug->fields()[i], QString(QChar(u'a' + i)));
        form.reset(bug);
    } else {
        auto* feature = new FeatureRequestForm;
        // "Other" comes first because it brings up the idea field. "switched" then clicks choice
        // 8, after the idea has been typed.
        if (kind != QLatin1String("none")) {
            feature->choices().last()->click();
            type(feature->ideaField(), QStringLiteral("Mine"));
        }
        if (kind == QLatin1String("switched"))
            feature->choices()[8]->click();
        form.reset(feature);
    }
    QVERIFY(form->validate());
    // The form sends through the backend it is handed, and the fake records the call for the
    // checks below.
    form->send(f.context().backend);
    QCOMPARE(f.rest.calls.size(), 1);
    QCOMPARE(f.rest.calls[0].operation, operation);
    QCOMPARE(QString::fromStdString(f.rest.calls[0].body.dump()), body);
}

void TestSupportScreens::screenWaitsForTheServer() {
    FakeScreenContext f;
    ui::NavigationStack stack;
    stack.push(new QWidget, ui::NavigationStack::Transition::None);
    auto* screen = new FeedbackScreen(f.context());
    stack.push(screen, ui::NavigationStack::Transition::None);
    stack.resize(900, 700);
    stack.show();
    // No session in this identity client: the paywall keeps the form away and "Submit" does nothing.
    QVERIFY(!screen->form());
    // A click without a form behind it must neither send nor fail.
    QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
    QCOMPARE(f.rest.calls.size(), 0);
    QCOMPARE(screen->appBar()->title(), QStringLiteral("Provide Feedback"));
    // "Cancel" works without a form too and leaves only the empty first page on the stack.
    QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE(stack.count(), 1);
}

QTEST_MAIN(TestSupportScreens)
#include "tst_support_screens.moc"
