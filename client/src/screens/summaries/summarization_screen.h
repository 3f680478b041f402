#pragma once

#include "screens/tab_screens.h"

class SummarizationPage;
namespace ui {
class IconButton;
}

// The Summaries tab: the list page, centred and between 316 and 1420 pixels wide, and a round floating
// "New Summary" button that opens the request form over the window. Created under the key
// "SummarizationScreen", the key by which selecting the tab is announced.
class SummarizationScreen : public TabScreen {
    Q_OBJECT
public:
    explicit SummarizationScreen(ScreenContext& context, QWidget* parent = nullptr);

    SummarizationPage* page() const { return page_; }
    ui::IconButton* addButton() const { return add_; }

private:
    SummarizationPage* page_;
    ui::IconButton* add_;
};
