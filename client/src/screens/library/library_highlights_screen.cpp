#include "screens/library/library_highlights_screen.h"

#include "screens/capture/capture_highlight_screen.h"
#include "screens/library/highlights_list.h"
#include "screens/library/library_search.h"
#include "screens/library/search_results_view.h"
#include "ui/floating_action.h"
#include "ui/icon_button.h"
#include "ui/navigation.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

LibraryHighlightsScreen::LibraryHighlightsScreen(ScreenContext& context, QWidget* parent)
    : TabScreen(context, QStringLiteral("LibraryHighlightsScreen"), parent)
    , search_(new LibrarySearch(context, this))
    , add_(ui::addFloatingAction(body(), buildColumn(context), QStringLiteral("add"), tr("Add Highlight"))) {
    connect(add_, &QAbstractButton::clicked, this,
            [this, &context] { navigation::openOverWindow(this, new CaptureHighlightScreen(context)); });

    // Window-wide, so that the keys work wherever the focus is; a screen opened over the Library hides
    // it, and a hidden screen's shortcuts do not fire.
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Find), QKeySequence(Qt::Key_Slash)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &LibraryHighlightsScreen::focusSearch);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), field_->lineEdit());
    escape->setContext(Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        field_->setText(QString());
        search_->clear();
    });
    connect(field_, &ui::TextField::textChanged, search_, &LibrarySearch::type);
    // Enter does not wait for the pause.
    connect(field_, &ui::TextField::submitted, search_, &LibrarySearch::searchNow);
    connect(search_, &LibrarySearch::reset, this, &LibraryHighlightsScreen::showSearchState);

    subscriptions_.push_back(context.events.highlightChanged.subscribe([this](const Highlight& changed) {
        list_->replaceHighlight(changed);
        search_->replace(changed);
    }));
    // A highlight added or deleted may change what the query finds.
    subscriptions_.push_back(context.events.highlightUpdate.subscribe([this] {
        if (search_->state() != LibrarySearch::State::Inactive) {
            search_->searchNow(search_->query());
        }
    }));
}

LibraryHighlightsScreen::~LibraryHighlightsScreen() = default;

QWidget* LibraryHighlightsScreen::buildColumn(ScreenContext& context) {
    auto* column = new QWidget(body());
    column->setMinimumWidth(ui::tokens::ContentMinWidth);
    column->setMaximumWidth(ui::tokens::ContentMaxWidth);
    field_ = new ui::TextField(ui::TextField::Variant::Outlined, column);
    field_->setPrefixIcon(QStringLiteral("search"));
    field_->setHint(tr("Search highlights..."));
    field_->setAccessibleLabel(tr("Search highlights"));
    field_->setToolTip(tr("Search highlights (Ctrl+F or /)"));

    const auto follow = [this](HighlightCard::Link link, const QString& value) {
        searchFor(link == HighlightCard::Link::Tag ? LibrarySearch::tagQuery(value)
                                                   : LibrarySearch::sourceQuery(value));
    };
    list_ = new HighlightsList(context, column);
    list_->setLinkAction(follow);
    results_ = new SearchResultsView(context, *search_, follow, column);
    pages_ = new QStackedWidget(column);
    pages_->addWidget(list_);
    pages_->addWidget(results_);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, ui::tokens::SpaceS, 0, 0);
    layout->setSpacing(0);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(ui::tokens::SpaceM, 0, ui::tokens::SpaceM, 0);
    fieldRow->addWidget(field_);
    layout->addLayout(fieldRow);
    layout->addWidget(pages_, 1);
    return column;
}

void LibraryHighlightsScreen::searchFor(const QString& query) {
    field_->setText(query);
    search_->searchNow(query);
    // The followed link's card is replaced by the results; the keyboard goes on in the field, after the
    // query, so that more words narrow it.
    field_->lineEdit()->setFocus(Qt::OtherFocusReason);
    field_->lineEdit()->end(false);
}

// As a browser's find: what the field holds is selected, so that typing replaces it.
void LibraryHighlightsScreen::focusSearch() {
    field_->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    field_->lineEdit()->selectAll();
}

void LibraryHighlightsScreen::showSearchState() {
    pages_->setCurrentWidget(search_->state() == LibrarySearch::State::Inactive ? static_cast<QWidget*>(list_)
                                                                                : results_);
}
