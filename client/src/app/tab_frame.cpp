/*
 * Builds the tabbed frame and keeps its stacked pages, its navigation bar and the shared tab index
 * in step. A click on the bar goes to the TabController, whose signal makes each living Layout
 * show that tab; the click also posts the tab's screen key. The position in the lists below is
 * what ties page, bar item and key together.
 */
#include "app/tab_frame.h"

#include "core/app_events.h"
#include "screens/home/home.h"
#include "screens/library/library_highlights_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/summaries/summarization_screen.h"
#include "screens/tab_screens.h"
#include "ui/animation.h"
#include "ui/bottom_nav_bar.h"
#include "ui/navigation_stack.h"

#include <QStackedWidget>
#include <QVBoxLayout>

void TabController::setIndex(int index) {
    // Setting the current index again emits nothing, so listeners hear of real changes only.
    if (index == index_)
        return;
    index_ = index;
    emit indexChanged(index);
}

TabController& tabController() {
    static TabController controller;
    return controller;
}

namespace layout_detail {

// The order must match navBarsItems(), because one index selects the page, the bar item and the
// key. The factories keep a reference to `context`, which must be alive when they run.
std::vector<TabScreenEntry> buildScreens(ScreenContext& context) {
    return {
        {QStringLiteral("SmartHighlightScreen"), [&context] { return new SmartHighlightScreen(context); }},
        {QStringLiteral("LibraryHighlightsScreen"),
         [&context] { return new LibraryHighlightsScreen(context); }},
        {QStringLiteral("SummarizationScreen"), [&context] { return new SummarizationScreen(context); }},
        {QStringLiteral("SettingsScreen"), [&context] { return new SettingsScreen(context); }},
    };
}

std::vector<TabBarItem> navBarsItems() {
    return {
        {QStringLiteral("home"), QObject::tr("Home")},
        {QStringLiteral("folder"), QObject::tr("Library")},
        {QStringLiteral("smart_toy"), QObject::tr("Summaries")},
        {QStringLiteral("settings"), QObject::tr("Settings")},
    };
}

} // namespace layout_detail

Layout::Layout(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , tabs_(new QStackedWidget(this))
    , navBar_(new ui::BottomNavBar(this)) {
    // Every screen is created here, not at its first visit, as the bottom entry of its own stack.
    for (const TabScreenEntry& entry : layout_detail::buildScreens(context)) {
        screenKeys_ << entry.key;
        auto* stack = new ui::NavigationStack(tabs_);
        stack->push(entry.create(), ui::NavigationStack::Transition::None);
        tabs_->addWidget(stack);
    }
    for (const TabBarItem& item : layout_detail::navBarsItems())
        navBar_->addItem(item.icon, item.title);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stretch 1 gives the pages the spare height; the bar keeps the height it asks for.
    column->addWidget(tabs_, 1);
    column->addWidget(navBar_);

    // The remembered index is applied before the signals are connected, so opening on tab 2, say,
    // neither fades nor posts a screen key.
    const int index = tabController().index();
    tabs_->setCurrentIndex(index);
    navBar_->setCurrentIndex(index);
    connect(navBar_, &ui::BottomNavBar::itemSelected, this, &Layout::onItemSelected);
    connect(&tabController(), &TabController::indexChanged, this, &Layout::showTab);
}

// Null for an index outside the tabs, since the stacked widget returns null there and the cast
// passes it on.
ui::NavigationStack* Layout::tabStack(int index) const {
    return qobject_cast<ui::NavigationStack*>(tabs_->widget(index));
}

int Layout::currentIndex() const {
    return tabs_->currentIndex();
}

void Layout::onItemSelected(int index) {
    // The change signal runs showTab() directly within this call, so the page is already switched
    // when the key is posted. Choosing the current tab again changes no index but still posts its
    // key: index 1 posts "LibraryHighlightsScreen".
    tabController().setIndex(index);
    if (index >= 0 && index < screenKeys_.size())
        refreshWidgetController().add(screenKeys_[index]);
}

void Layout::showTab(int index) {
    if (index == tabs_->currentIndex())
        return;
    tabs_->setCurrentIndex(index);
    // The bar must follow as well, because the change may come from another Layout or from code
    // that sets the controller's index.
    navBar_->setCurrentIndex(index);
    if (!ui::Animations::enabled())
        return;
    // A new effect for each fade, gone when it ends: an effect kept on the tabs between fades would
    // keep the picture the window's first transition grabbed of them and show it again.
    ui::fadeIn(tabs_, kFadeMs);
}
