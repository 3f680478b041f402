#pragma once

#include "screens/tab_screens.h"

class HighlightsList;
namespace ui {
class IconButton;
}

// The Library tab: the day list, centred and between 316 and 1420 pixels wide, and a round floating
// button that opens the full capture screen over the window. Created under the key
// "LibraryHighlightsScreen", the key by which selecting the tab is announced.
class LibraryHighlightsScreen : public TabScreen {
    Q_OBJECT
public:
    explicit LibraryHighlightsScreen(ScreenContext& context, QWidget* parent = nullptr);

    HighlightsList* list() const { return list_; }
    ui::IconButton* addButton() const { return add_; }

private:
    HighlightsList* list_;
    ui::IconButton* add_;
};
