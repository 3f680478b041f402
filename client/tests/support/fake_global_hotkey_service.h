#pragma once

#include "platform/global_hotkey.h"

#include <QList>
#include <QStringList>

// Records registrations; tests press combinations by hand. Callbacks run synchronously from press().
class FakeGlobalHotkeyService : public GlobalHotkeyService {
public:
    HotkeyResult registerHotkey(const HotkeyCombination& hotkey, Callback callback) override;
    void unregisterHotkey(const QString& id) override;
    bool isSupported() const override { return supported; }

    // Runs the callback of the registration for this combination with `userTime`; false when none
    // matches.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 userTime = 0);
    QList<HotkeyCombination> registered() const;
    // "register <id>" and "unregister <id>" in call order, refused registrations included.
    QStringList log;

    // What the next registerHotkey() answers; anything but Ok leaves nothing registered.
    HotkeyResult nextResult = HotkeyResult::Ok;
    bool supported = true;

private:
    struct Entry {
        HotkeyCombination hotkey;
        Callback callback;
    };
    QList<Entry> entries;
};
