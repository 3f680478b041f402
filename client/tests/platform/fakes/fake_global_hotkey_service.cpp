/*
 * Keeps hotkeys in a list instead of asking the system, so a test can set the next result and
 * press keys itself. Calls to register and unregister are logged first, refused ones included.
 */
#include "fake_global_hotkey_service.h"

HotkeyResult FakeGlobalHotkeyService::registerHotkey(const HotkeySpec& spec, Callback callback) {
    log << QStringLiteral("register %1").arg(spec.id);
    if (nextResult != HotkeyResult::Ok)
        return nextResult;
    // An id has one entry at most: registering it again replaces the old combination, but a
    // refused attempt leaves it in place.
    entries.removeIf([&](const Entry& entry) { return entry.spec.id == spec.id; });
    entries.append({spec, std::move(callback)});
    return HotkeyResult::Ok;
}

void FakeGlobalHotkeyService::unregisterHotkey(const QString& id) {
    log << QStringLiteral("unregister %1").arg(id);
    entries.removeIf([&](const Entry& entry) { return entry.spec.id == id; });
}

bool FakeGlobalHotkeyService::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    for (const Entry& entry : std::as_const(entries)) {
        if (entry.spec.key == key && entry.spec.modifiers == modifiers) {
            // A copy, because the callback may unregister its own hotkey and so destroy the entry.
            Callback callback = entry.callback;
            if (callback)
                callback();
            return true;
        }
    }
    return false;
}

QList<HotkeySpec> FakeGlobalHotkeyService::registered() const {
    QList<HotkeySpec> specs;
    for (const Entry& entry : entries)
        specs << entry.spec;
    return specs;
}
