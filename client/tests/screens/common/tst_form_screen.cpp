// The frame every form opened over the window shares, on the fake services: its bar's title and two
// actions, the close through Cancel or back, and the main action held back while the form is busy.
#include "fake_backend.h"
#include "screens/common/form_screen.h"
#include "ui/animation.h"
#include "ui/app_bar.h"
#include "ui/button.h"
#include "ui/icon_button.h"
#include "ui/navigation_stack.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The smallest form: the frame around an empty page.
class NoteForm : public FormScreen {
public:
    // The form has no parent, so whoever creates it owns it: a test's own scope, or the navigation
    // stack it is pushed on. The page is passed as a function that makes it.
    explicit NoteForm(ScreenContext& context)
        : FormScreen(context, nullptr) {
        buildFrame(QStringLiteral("New Note"), QStringLiteral("Keep"), [] { return new QWidget; });
    }
};

enum class CloseBy { Cancel, CancelFromKeyboard, Back };

} // namespace

// The test table stores the enum in a QVariant, which needs this declaration. The macro has to
// stand at global scope, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(CloseBy)

class TestFormScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::Animations::setEnabled(false); }
    void barHasTitleAndActions();
    void closes_data();
    void closes();
    void mainActionWaitsWhileBusy();
};

void TestFormScreen::barHasTitleAndActions() {
    FakeScreenContext f;
    NoteForm form(f.context());
    QCOMPARE(form.appBar()->title(), QStringLiteral("New Note"));
    // This form is never shown, so isVisible() would be false for each of its children.
    // isVisibleTo() asks whether the button would appear along with the form.
    QVERIFY(form.appBar()->backButton()->isVisibleTo(&form));
    QCOMPARE(form.cancelButton()->text(), QStringLiteral("Cancel"));
    QCOMPARE(form.cancelButton()->accessibleName(), QStringLiteral("Cancel"));
    QCOMPARE(form.mainButton()->text(), QStringLiteral("Keep"));
    QCOMPARE(form.mainButton()->accessibleName(), QStringLiteral("Keep"));
    QVERIFY(form.mainButton()->buttonStyle().bold);
}

void TestFormScreen::closes_data() {
    QTest::addColumn<CloseBy>("by");
    QTest::newRow("Cancel") << CloseBy::Cancel;
    QTest::newRow("Cancel from the keyboard") << CloseBy::CancelFromKeyboard;
    QTest::newRow("back") << CloseBy::Back;
}

void TestFormScreen::closes() {
    QFETCH(CloseBy, by);
    FakeScreenContext f;
    ui::NavigationStack stack;
    // A page below the form gives the stack something to return to: the count is 2 with the form
    // open and 1 once it has closed.
    stack.push(new QWidget, ui::NavigationStack::Transition::None);
    auto* form = new NoteForm(f.context());
    stack.push(form, ui::NavigationStack::Transition::None);
    stack.resize(600, 400);
    stack.show();
    QSignalSpy main(form, &FormScreen::mainActionTriggered);
    switch (by) {
    case CloseBy::Cancel:
        QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
        break;
    case CloseBy::CancelFromKeyboard:
        QTest::keyClick(form->cancelButton(), Qt::Key_Space);
        break;
    case CloseBy::Back:
        QTest::mouseClick(form->appBar()->backButton(), Qt::LeftButton);
        break;
    }
    // The form may be deleted once it has left the stack, so nothing below touches it. The spy
    // keeps its count even without its sender.
    QTRY_COMPARE(stack.count(), 1);
    QCOMPARE(main.count(), 0);
}

void TestFormScreen::mainActionWaitsWhileBusy() {
    FakeScreenContext f;
    NoteForm form(f.context());
    form.resize(600, 400);
    form.show();
    QSignalSpy main(&form, &FormScreen::mainActionTriggered);
    // This first click proves that a click on the button gets through; otherwise the unchanged
    // count while busy would show nothing.
    QTest::mouseClick(form.mainButton(), Qt::LeftButton);
    QCOMPARE(main.count(), 1);

    form.setBusy(true);
    QVERIFY(form.isBusy());
    QVERIFY(!form.mainButton()->isEnabled());
    QTest::mouseClick(form.mainButton(), Qt::LeftButton);
    QCOMPARE(main.count(), 1);                 // one request at a time
    QVERIFY(form.cancelButton()->isEnabled()); // leaving stays possible

    form.setBusy(false);
    // The count becomes 2 and not 3: the click made while busy was dropped, not stored for later.
    QTest::mouseClick(form.mainButton(), Qt::LeftButton);
    QCOMPARE(main.count(), 2);
}

QTEST_MAIN(TestFormScreen)
#include "tst_form_screen.moc"
