#pragma once

#include "core/entities.h"
#include "screens/screen_context.h"
#include "ui/card.h"

#include <functional>

namespace ui {
class IconButton;
class Spinner;
class TextLabel;
} // namespace ui

// One summary in the Summaries list: its title on one line, its text as written (Markdown marks are not
// rendered here) cut at 1024 UTF-16 units, and its date line, all selectable; a "View Summary" button in
// the top right corner. A summary the server is still writing says so, with a spinner, instead of an
// empty text.
class SummaryCard : public ui::Card {
    Q_OBJECT
public:
    using Action = std::function<void(SummaryCard&)>;

    SummaryCard(const Summary& summary, Action onView, QWidget* parent = nullptr);

    // A card of the list: View opens the summary's detail over the window.
    static SummaryCard* forList(ScreenContext& context, const Summary& summary, QWidget* parent = nullptr);

    const Summary& summary() const { return summary_; }
    bool isBeingWritten() const { return !summary_.processed; }
    ui::TextLabel* titleLabel() const { return title_; }
    ui::TextLabel* textLabel() const { return text_; }
    ui::TextLabel* dateLabel() const { return date_; }
    ui::IconButton* viewButton() const { return view_; }

private:
    Summary summary_;
    ui::TextLabel* title_;
    ui::TextLabel* text_;
    ui::TextLabel* date_;
    ui::IconButton* view_;
};
