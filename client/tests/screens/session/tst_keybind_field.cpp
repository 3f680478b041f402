// The key-combination field: what each key sequence shows, stores and announces on the context's channel,
// and when recording ends; the section around it with its start-at-login switch and its line for
// Wayland sessions.
#include "core/desktop_session.h"
#include "fake_backend.h"
#include "screens/settings/keybind_input_field.h"
#include "screens/settings/quick_capture_shortcut_section.h"
#include "ui/animation.h"
#include "ui/switch.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace {

// Sends synthetic key events to whichever widget has the focus and checks what the key-combination
// field shows, stores and announces, and whether it is still recording. init() runs before each
// test and each data row, giving it a new fake context and an empty list of announcements.
// shownField() then puts a field on that context into an active window, because focus decides both
// where keys go and whether recording goes on. The last tests build the section around the field,
// with a fake login startup or a chosen session type. kDefault is the combination in force while
// nothing has been stored.
const QString kDefault = QStringLiteral("Alt + Shift + 1");

// Other keys give NoModifier, so adding or removing the result leaves the held modifiers as they
// were.
Qt::KeyboardModifier modifierOf(int key) {
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

// Types key steps the way X11 reports them: a modifier's own press does not carry its bit, its release
// does. A step is "+Key" (down), "-Key" (up) or "*Key" (auto-repeated down and up); Key is a name
// QKeySequence knows ("Ctrl", "A", "F1", "Esc") or "!" for Shift+1 as X11 delivers it.
class Keyboard {
public:
    void run(const QStringList& steps) {
        for (const QString& step : steps)
            type(step.at(0), step.mid(1));
    }

private:
    static int keyOf(const QString& name) {
        if (name == u"Ctrl")
            return Qt::Key_Control;
        if (name == u"Shift")
            return Qt::Key_Shift;
        if (name == u"Alt")
            return Qt::Key_Alt;
        if (name == u"Space")
            return Qt::Key_Space;
        if (name == u"!")
            return Qt::Key_Exclam;
        // The remaining names are parsed as a sequence of one key, of which only the key code is
        // kept: "Esc" gives Qt::Key_Escape.
        return QKeySequence::fromString(name)[0].key();
    }

    void type(QChar kind, const QString& name) {
        const int key = keyOf(name);
        // Letters and function keys carry no text here, so the field has to name them from the key
        // code.
        const QString text = key == Qt::Key_Exclam  ? QStringLiteral("!")
                             : key == Qt::Key_Space ? QStringLiteral(" ")
                                                    : QString();
        if (kind == u'+') {
            // Sent before held_ changes: in "+Ctrl", "+A" the press of Ctrl carries no modifier
            // and the press of A carries Ctrl.
            send(QEvent::KeyPress, key, text, false);
            held_ |= modifierOf(key);
        } else if (kind == u'-') {
            send(QEvent::KeyRelease, key, text, false);
            // Cleared only after sending, so the release of Ctrl still carries Ctrl.
            held_ &= ~modifierOf(key);
        } else {
            // A repeat leaves held_ alone, since the key stays down throughout.
            send(QEvent::KeyPress, key, text, true);
            send(QEvent::KeyRelease, key, text, true);
        }
    }

    // Keys go where the application sends them: to the focus widget, or nowhere.
    void send(QEvent::Type type, int key, const QString& text, bool autoRepeat) {
        // Looked up anew for each event, because an earlier step may have ended recording and
        // taken the focus away; the remaining keys are then dropped.
        QWidget* target = QApplication::focusWidget();
        if (!target)
            return;
        QKeyEvent event(type, key, held_, text, autoRepeat);
        QApplication::sendEvent(target, &event);
    }

    // Starts empty, so each new Keyboard begins with no modifier held, whatever an earlier one
    // left down.
    Qt::KeyboardModifiers held_;
};

} // namespace

class TestKeybindField : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void recording_data();
    void recording();
    void showsStoredCombinationAndLabels();
    void unwritableStoreAnnouncesNothing();
    void focusLossStopsRecording();
    void keyboardStartsRecording_data();
    void keyboardStartsRecording();
    void sectionHoldsTheField();
    void startAtLoginSwitch();
    void waylandLine_data();
    void waylandLine();

private:
    std::unique_ptr<KeybindInputField> shownField();

    std::unique_ptr<FakeScreenContext> m_context;
    QStringList m_announced; // what the context's channel carried
    // Kept as a member so that the subscription lasts beyond init() into the test itself.
    Subscription m_announcing;
};

void TestKeybindField::initTestCase() {
    ui::Animations::setEnabled(false);
}

void TestKeybindField::init() {
    m_context = std::make_unique<FakeScreenContext>();
    m_announced.clear();
    m_announcing =
        m_context->captureKeybindUpdate.subscribe([this](const QString& text) { m_announced << text; });
}

// Returns null when the window does not become active, so callers must check it. QVERIFY cannot be
// used here because it returns without a value.
std::unique_ptr<KeybindInputField> TestKeybindField::shownField() {
    auto field = std::make_unique<KeybindInputField>(*m_context);
    field->resize(400, 80);
    field->show();
    // Without an active window the application has no focus widget, and Keyboard would send its
    // events nowhere.
    QApplication::setActiveWindow(field.get());
    if (!QTest::qWaitForWindowActive(field.get()))
        return nullptr;
    return field;
}

void TestKeybindField::recording_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored"); // empty: nothing stored
    QTest::addColumn<bool>("recording");

    QTest::newRow("ctrl, shift, a") << QStringList{"+Ctrl", "+Shift", "+A"} << "Ctrl + Shift + A"
                                    << "Ctrl + Shift + A" << true;
    QTest::newRow("shift, ctrl, a: fixed word order")
        << QStringList{"+Shift", "+Ctrl", "+A"} << "Ctrl + Shift + A"
        << "Ctrl + Shift + A" << true;
    QTest::newRow("modifiers alone show") << QStringList{"+Ctrl", "+Shift"} << "Ctrl + Shift"
                                          << "" << true;
    // Releasing a modifier ends recording too. The text stays as typed although nothing was
    // stored.
    QTest::newRow("alt pressed and released stores nothing") << QStringList{"+Alt", "-Alt"} << "Alt"
                                                             << "" << false;
    // Escape is not taken as a key of the combination: the "Ctrl" already shown gives way to the
    // stored text.
    QTest::newRow("escape restores the stored text")
        << QStringList{"+Ctrl", "+Esc"} << kDefault << "" << false;
    // A key needs no modifier to be stored, and it is stored on its press; recording goes on until
    // the release.
    QTest::newRow("bare a") << QStringList{"+A"} << "A"
                            << "A" << true;
    QTest::newRow("ctrl f1") << QStringList{"+Ctrl", "+F1"} << "Ctrl + F1"
                             << "Ctrl + F1" << true;
    // The space key adds its own character after "Ctrl + ", hence the two blanks at the end of the
    // text.
    QTest::newRow("ctrl space ends in a blank") << QStringList{"+Ctrl", "+Space"} << "Ctrl +  "
                                                << "Ctrl +  " << true;
    // The event holds Key_Exclam and the text "!", which the field has to turn back into the digit
    // 1.
    QTest::newRow("shift 1 as X11 reports it") << QStringList{"+Shift", "+!"} << "Shift + 1"
                                               << "Shift + 1" << true;
    QTest::newRow("release of the key ends recording") << QStringList{"+Ctrl", "+A", "-A"} << "Ctrl + A"
                                                       << "Ctrl + A" << false;
    // The release of Ctrl ends recording and gives up the focus, so A reaches no widget.
    QTest::newRow("key up ends recording before a") << QStringList{"+Ctrl", "-Ctrl", "+A"} << "Ctrl"
                                                    << "" << false;
    // The repeated release of Ctrl must not end recording, and the repeated press of B must not be
    // stored.
    QTest::newRow("auto-repeat is ignored") << QStringList{"+Ctrl", "*Ctrl", "*B"} << "Ctrl"
                                            << "" << true;
}

void TestKeybindField::recording() {
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(bool, recording);

    auto field = shownField();
    QVERIFY(field);
    QTest::mouseClick(field.get(), Qt::LeftButton);
    QVERIFY(field->isRecording());
    QVERIFY(field->field()->lineEdit()->hasFocus());

    Keyboard().run(steps);
    QCoreApplication::processEvents();

    QCOMPARE(field->text(), shown);
    QCOMPARE(field->field()->text(), shown);
    // An empty stored column means that the default still holds and nothing was announced.
    // Otherwise there is exactly one announcement, with the stored text.
    QCOMPARE(m_context->settings.captureKeybind(), stored.isEmpty() ? kDefault : stored);
    QCOMPARE(m_announced, stored.isEmpty() ? QStringList() : QStringList{stored});
    QCOMPARE(field->isRecording(), recording);
    // After a start by mouse the focus leaves together with recording; after a start by keyboard
    // it stays, as keyboardStartsRecording() checks.
    QCOMPARE(field->field()->lineEdit()->hasFocus(), recording);
}

void TestKeybindField::showsStoredCombinationAndLabels() {
    // Set before the field is built, so that the field has it to show from the start.
    m_context->settings.keybind = QStringLiteral("Ctrl + Alt + K");
    auto field = shownField();
    QVERIFY(field);
    QCOMPARE(field->field()->text(), QStringLiteral("Ctrl + Alt + K"));
    QCOMPARE(field->field()->label(), QStringLiteral("Shortcut Key Combination"));
    QCOMPARE(field->field()->hint(), QStringLiteral("No keybind set"));
    QTest::mouseClick(field.get(), Qt::LeftButton);
    QCOMPARE(field->field()->label(), QStringLiteral("Press keys..."));
    // Without the focus, keys do not reach the field.
    field->field()->lineEdit()->clearFocus();
    QCOMPARE(field->field()->label(), QStringLiteral("Shortcut Key Combination"));
    Keyboard().run({"+B"});
    // The list of saves includes refused attempts, so an empty one shows that B was not even
    // tried.
    QCOMPARE(m_context->settings.saves, QStringList());
}

// The store refuses the combination: it is shown as typed, but nobody is told of a change that did not
// happen (the hotkey would be registered anew for a combination the next start does not know).
void TestKeybindField::unwritableStoreAnnouncesNothing() {
    m_context->settings.failing = true;
    auto field = shownField();
    QVERIFY(field);
    QTest::mouseClick(field.get(), Qt::LeftButton);
    Keyboard().run({"+Ctrl", "+A"});
    // The attempt is recorded although the store refuses it; the value read back below is still
    // the default.
    QCOMPARE(m_context->settings.saves, QStringList{QStringLiteral("Ctrl + A")});
    QCOMPARE(m_context->settings.captureKeybind(), kDefault);
    QCOMPARE(m_announced, QStringList());
}

void TestKeybindField::keyboardStartsRecording_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("Enter") << "Return";
    QTest::newRow("Space") << "Space";
}

// Tab reaches the field without recording; Enter or Space starts, and the release of that key does not
// end it. The focus stays on the field afterwards, where the keyboard user left it.
void TestKeybindField::keyboardStartsRecording() {
    QFETCH(QString, key);
    auto field = shownField();
    QVERIFY(field);
    QLineEdit* editor = field->field()->lineEdit();
    QVERIFY(editor->focusPolicy() & Qt::TabFocus);
    editor->setFocus(Qt::TabFocusReason);
    QVERIFY(!field->isRecording());

    Keyboard().run({"+" + key, "-" + key});
    QVERIFY(field->isRecording());
    QCOMPARE(field->field()->label(), QStringLiteral("Press keys..."));
    // The key that starts recording must not itself be stored as the combination.
    QCOMPARE(m_context->settings.captureKeybind(), kDefault);

    // Only the release of K is sent. That is enough to end recording, even with Ctrl still held.
    Keyboard().run({"+Ctrl", "+K", "-K"});
    QCOMPARE(m_context->settings.captureKeybind(), QStringLiteral("Ctrl + K"));
    QVERIFY(!field->isRecording());
    QVERIFY(editor->hasFocus());
}

void TestKeybindField::focusLossStopsRecording() {
    auto field = shownField();
    QVERIFY(field);
    // Shares the field's window, so focus can move between them. Being declared after the field,
    // it is destroyed first and leaves its parent before the parent would delete it.
    QLineEdit other(field.get());
    other.show();
    QTest::mouseClick(field.get(), Qt::LeftButton);
    QVERIFY(field->isRecording());
    other.setFocus();
    QVERIFY(!field->isRecording());
}

void TestKeybindField::sectionHoldsTheField() {
    QuickCaptureShortcutSection section(*m_context);
    QVERIFY(section.keybindField());
    QCOMPARE(section.keybindField()->text(), kDefault);
    const auto labels = section.findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* l) {
        return l->text() == QLatin1String("Setup your global shortcut keys to quickly capture content.");
    }));
}

void TestKeybindField::startAtLoginSwitch() {
    // Without a login startup to control, the section has no switch and returns null.
    QVERIFY(!QuickCaptureShortcutSection(*m_context).startAtLoginSwitch());

    FakeLoginStartup startup;
    startup.enabled = true;
    QuickCaptureShortcutSection section(*m_context, &startup);
    ui::Switch* toggle = section.startAtLoginSwitch();
    QVERIFY(toggle);
    QVERIFY(toggle->isChecked());
    toggle->click();
    QVERIFY(!startup.enabled);
    QVERIFY(!toggle->isChecked());

    // A change that could not be stored: the switch goes back to the state that holds.
    startup.failing = true;
    toggle->click();
    // Refused changes count as well: one successful switch off and one refused switch on make 2.
    QCOMPARE(startup.changes, 2);
    QVERIFY(!toggle->isChecked());
}

void TestKeybindField::waylandLine_data() {
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<bool>("portal");
    QTest::addColumn<bool>("shown");
    QTest::newRow("Wayland session") << QByteArray("wayland") << false << true;
    QTest::newRow("Wayland session, keys through the portal") << QByteArray("wayland") << true << false;
    QTest::newRow("X11 session") << QByteArray("x11") << false << false;
}

void TestKeybindField::waylandLine() {
    QFETCH(QByteArray, sessionType);
    QFETCH(bool, portal);
    QFETCH(bool, shown);
    const QByteArray before = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", sessionType);
    setCaptureKeysThroughPortal(portal);
    QuickCaptureShortcutSection section(*m_context);
    // The section has decided about its line by now. Both settings are put back before the checks,
    // because a failing check returns at once and would leave them changed for later rows.
    qputenv("XDG_SESSION_TYPE", before);
    setCaptureKeysThroughPortal(false);
    QCOMPARE(section.waylandHint() != nullptr, shown);
    if (shown)
        QVERIFY(section.waylandHint()->text().contains(QLatin1String("lumiquill --capture")));
}

QTEST_MAIN(TestKeybindField)
#include "tst_keybind_field.moc"
