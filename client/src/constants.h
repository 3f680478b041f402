#pragma once

#include "channel.h"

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
