#pragma once

#include "core/channel.h"
#include "core/entities.h"

#include <QString>

// The app-wide event channels. Each is created at its first use and lives for the whole run; a restart
// of the main window does not replace it.

// The new key-combination text, after the keybind store has saved it.
Channel<QString>& captureKeybindUpdateController();
// The key of the tab screen just selected ("SmartHighlightScreen", "LibraryHighlightsScreen",
// "SummarizationScreen", "SettingsScreen").
Channel<QString>& refreshWidgetController();
// A highlight was saved from the full capture screen.
Channel<>& highlightUpdateController();
// A summary was requested.
Channel<>& summaryUpdateController();
// A highlight was changed in place (edited), as the server now holds it: lists showing it replace that one
// card instead of loading again.
Channel<Highlight>& highlightChangedController();

// The five channels as one value, handed to screens; global() is the program's own, tests may build
// their own from private channels.
struct AppEvents {
    Channel<QString>& captureKeybindUpdate;
    Channel<QString>& refreshWidget;
    Channel<>& highlightUpdate;
    Channel<>& summaryUpdate;
    Channel<Highlight>& highlightChanged;

    static AppEvents global() {
        return {captureKeybindUpdateController(), refreshWidgetController(), highlightUpdateController(),
                summaryUpdateController(), highlightChangedController()};
    }
};
