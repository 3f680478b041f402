#pragma once

#include "core/channel.h"
#include "screens/tab_screens.h"

#include <vector>

class HighlightsList;
class LibrarySearch;
class QStackedWidget;
class SearchResultsView;
namespace ui {
class IconButton;
class TextField;
} // namespace ui

// The Library tab: the search field over the day list, centred and between 316 and 1420 pixels wide, and
// a round floating button that opens the full capture screen over the window. Ctrl+F and "/" put the
// keyboard in the search field; a query (after the pause LibrarySearch keeps, or at once on Enter) shows
// its results in place of the day list, Esc in the field clears it and shows the day again. A tag or source
// followed on any card searches for it. A highlight changed elsewhere changes its cards in place; one saved
// or deleted searches again. Created under the key "LibraryHighlightsScreen", the key by which selecting the
// tab is announced.
class LibraryHighlightsScreen : public TabScreen {
    Q_OBJECT
public:
    explicit LibraryHighlightsScreen(ScreenContext& context, QWidget* parent = nullptr);
    ~LibraryHighlightsScreen() override;

    HighlightsList* list() const { return list_; }
    ui::TextField* searchField() const { return field_; }
    LibrarySearch& search() const { return *search_; }
    SearchResultsView* results() const { return results_; }
    ui::IconButton* addButton() const { return add_; }

    // Puts `query` in the field and searches for it at once (a followed link); the keyboard goes to the
    // field's end.
    void searchFor(const QString& query);
    // Ctrl+F and "/": the keyboard in the field, its text selected.
    void focusSearch();

private:
    QWidget* buildColumn(ScreenContext& context);
    void showSearchState();

    LibrarySearch* search_;
    ui::TextField* field_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    HighlightsList* list_ = nullptr;
    SearchResultsView* results_ = nullptr;
    ui::IconButton* add_;
    std::vector<Subscription> subscriptions_;
};
