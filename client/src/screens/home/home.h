#pragma once

#include "screens/tab_screens.h"

class HomeView;

// The Home tab: the tab app bar over the Home view (category counts and today's highlights), centred
// and held between 316 and 1420 wide, scrolling as a whole.
class SmartHighlightScreen : public TabScreen {
    Q_OBJECT
public:
    explicit SmartHighlightScreen(ScreenContext& context, QWidget* parent = nullptr);

    HomeView* homeView() const { return view_; }

private:
    HomeView* view_;
};
