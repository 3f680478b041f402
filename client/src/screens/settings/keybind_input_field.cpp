/*
 * Turns raw key events into a stored shortcut text. The read-only editor holds the focus, and its
 * events reach eventFilter, which moves between idle and recording: a click, Enter or Space
 * starts, key presses go to onKeyDown, and a release, Escape or loss of focus stops. The
 * combination shown lives in combination_, and render() must follow any change to it or to the
 * recording state.
 */
#include "screens/settings/keybind_input_field.h"

#include "core/key_unshifter.h"
#include "core/keyboard_state.h"
#include "screens/screen_context.h"
#include "ui/accessibility.h"
#include "ui/text_field.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <utility>

KeybindInputField::KeybindInputField(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , keys_(context.keys)
    , preferences_(context.preferences)
    , stored_(context.events.captureKeybindUpdate)
    , field_(new ui::TextField(ui::TextField::Variant::Outlined, this)) {
    field_->setLabelAlwaysFloating(true);
    field_->setHint(tr("No keybind set"));
    // The field as a whole takes the clicks; its editor only shows the text and holds the focus.
    field_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLineEdit* editor = field_->lineEdit();
    editor->setReadOnly(true);
    // A click must not focus the editor directly; startRecording gives it the focus together with
    // the recording state.
    editor->setFocusPolicy(Qt::TabFocus);
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    editor->installEventFilter(this);
    setCursor(Qt::PointingHandCursor);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field_);
    loadKeybind();
}

QString KeybindInputField::text() const {
    return combination_;
}

// Replaces whatever is shown with the stored combination, which is how Escape undoes an unfinished
// one.
void KeybindInputField::loadKeybind() {
    combination_ = preferences_.captureKeybind();
    render();
}

void KeybindInputField::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    startRecording(Qt::MouseFocusReason);
}

void KeybindInputField::startRecording(Qt::FocusReason reason) {
    recording_ = true;
    // Remembered until the end of recording, where stopRecording keeps the focus for keyboard
    // users.
    byKeyboard_ = reason != Qt::MouseFocusReason;
    field_->lineEdit()->setFocus(reason);
    render();
}

bool KeybindInputField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_->lineEdit())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (!recording_) {
            // Focused from the keyboard but not recording: Tab moves on, Enter or Space starts.
            if (key.isAutoRepeat() || !(ui::isEnterKey(key) || key.key() == Qt::Key_Space))
                return false;
            startKey_ = key.key();
            startRecording(Qt::OtherFocusReason);
            return true;
        }
        if (!key.isAutoRepeat())
            onKeyDown(key);
        return true;
    }
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // While idle, releases pass through to the editor; while recording, auto-repeated ones are
        // swallowed without ending it.
        if (!recording_ || key.isAutoRepeat())
            return recording_;
        // The first release clears the remembered key whichever key it is, so only the release of
        // the starting Enter or Space is forgiven.
        if (std::exchange(startKey_, 0) == key.key())
            return true;
        stopRecording(true);
        return true;
    }
    case QEvent::FocusOut:
        stopRecording(false);
        return false;
    case QEvent::ShortcutOverride:
        // Every key belongs to the field while it records, including those of window shortcuts.
        if (!recording_)
            return false;
        // Accepting makes Qt deliver the key as an ordinary press instead of triggering a
        // shortcut.
        event->accept();
        return true;
    default:
        return false;
    }
}

// Rebuilds the text from scratch on each press: Shift alone shows "Shift", then 8 gives "Shift +
// 8" and saves it. Recording goes on until a release, so a further key pressed before that
// replaces the stored combination. Escape is handled first and so can't be part of one.
void KeybindInputField::onKeyDown(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Escape) {
        loadKeybind();
        stopRecording(true);
        return;
    }
    const int key =
        keys_.unshiftedKey(event.key(), event.nativeScanCode(), event.nativeModifiers(), event.modifiers());
    QStringList words = KeyboardState::modifierWords(KeyboardState::modifiersDown(event.modifiers(), key));
    const bool complete = !KeyboardState::isModifierKey(key);
    if (complete)
        words << KeyboardState::keyLabel(key, event.text());
    combination_ = words.join(QStringLiteral(" + "));
    render();
    if (complete && preferences_.saveCaptureKeybind(combination_)) {
        stored_.add(combination_);
    }
}

// The state is reset before the focus is dropped, because clearFocus() sends a FocusOut that calls
// this method again.
void KeybindInputField::stopRecording(bool dropFocus) {
    recording_ = false;
    startKey_ = 0;
    if (dropFocus && !byKeyboard_)
        field_->lineEdit()->clearFocus();
    render();
}

void KeybindInputField::render() {
    field_->setLabel(recording_ ? tr("Press keys...") : tr("Shortcut Key Combination"));
    if (field_->text() != combination_)
        field_->setText(combination_);
}
