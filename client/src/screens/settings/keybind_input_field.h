#pragma once

#include "core/channel.h"

#include <QWidget>

class KeyUnshifter;
class Preferences;
class QKeyEvent;
struct ScreenContext;

namespace ui {
class TextField;
}

// Records the capture key combination from the keyboard and stores it at once. A click starts recording
// and takes the keyboard focus; each key-down shows the held modifiers ("Ctrl", "Alt", "Meta", "Shift",
// in that order) and the pressed key, joined by " + ", and a key that is not a modifier stores the text in
// the context's preference store and, once stored, announces it on the context's captureKeybindUpdate
// channel. With Shift held the key is named by its unshifted key in the active layout (see
// KeyUnshifter), so "Shift + 8" and not "Shift + (" is stored. Escape restores the stored combination; any
// key-up or losing the focus ends recording. From the keyboard, Tab reaches the field and Enter or Space
// starts recording; the focus then stays on the field when recording ends.
class KeybindInputField : public QWidget {
    Q_OBJECT
public:
    // `context` must outlive the field.
    explicit KeybindInputField(ScreenContext& context, QWidget* parent = nullptr);

    QString text() const;
    bool isRecording() const { return recording_; }
    ui::TextField* field() const { return field_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startRecording(Qt::FocusReason reason);
    void loadKeybind();
    void onKeyDown(const QKeyEvent& event);
    void stopRecording(bool dropFocus);
    void render();

    const KeyUnshifter& keys_;
    Preferences& preferences_;
    Channel<QString>& stored_;
    ui::TextField* field_;
    QString combination_;
    bool recording_ = false;
    bool byKeyboard_ = false;
    int startKey_ = 0; // the key that started recording, whose release must not end it
};
