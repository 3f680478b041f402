/*
 * Stands in for the system's hotkeys with a plain list: registering adds an entry, press() looks
 * it up and runs its callback, and the log keeps the order of requests, refused ones included.
 */
#include "fake_global_hotkey_service.h"

HotkeyResult FakeGlobalHotkeyService::registerHotkey(const HotkeyCombination& hotkey, Callback callback) {
    log << QStringLiteral("register %1").arg(hotkey.id);
    // A refusal leaves an earlier registration with the same id in place.
    if (nextResult != HotkeyResult::Ok)
        return nextResult;
    // Registering an id again replaces its entry, so an id is never held twice.
    entries.removeIf([&](const Entry& entry) { return entry.hotkey.id == hotkey.id; });
    entries.append({hotkey, std::move(callback)});
    return HotkeyResult::Ok;
}

void FakeGlobalHotkeyService::unregisterHotkey(const QString& id) {
    log << QStringLiteral("unregister %1").arg(id);
    entries.removeIf([&](const Entry& entry) { return entry.hotkey.id == id; });
}

bool FakeGlobalHotkeyService::press(Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 userTime) {
    for (const Entry& entry : std::as_const(entries)) {
        if (entry.hotkey.key == key && entry.hotkey.modifiers == modifiers) {
            // Copied because the callback may unregister its own hotkey, which would destroy the
            // stored function while it runs.
            Callback callback = entry.callback;
            if (callback)
                callback(userTime);
            return true;
        }
    }
    return false;
}

QList<HotkeyCombination> FakeGlobalHotkeyService::registered() const {
    QList<HotkeyCombination> combinations;
    for (const Entry& entry : entries)
        combinations << entry.hotkey;
    return combinations;
}
