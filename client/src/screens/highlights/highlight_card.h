#pragma once

#include "core/entities.h"
#include "screens/screen_context.h"
#include "ui/card.h"

#include <QStringList>
#include <functional>

class Clock;
class TimeAgoWidget;
namespace ui {
class Chip;
class IconButton;
class TextLabel;
} // namespace ui

// One highlight in a list: its category chips and tags, the content (cut at 1024 UTF-16 units), the
// comment in a shaded box when there is one, the source and a self-updating age; "View Highlight" and
// "Delete Highlight" buttons in the top right corner run the actions the list hands in. Every text can
// be selected and copied. While setDeleting(true) the delete button is disabled, so a highlight that is
// being deleted cannot be deleted twice.
class HighlightCard : public ui::Card {
    Q_OBJECT
public:
    // Each action gets the card it belongs to (the delete flow disables the card meanwhile).
    using Action = std::function<void(HighlightCard&)>;

    HighlightCard(const Clock& clock, const Highlight& highlight, Action onView, Action onDelete,
                  QWidget* parent = nullptr);

    // A card of the Home and Library lists: View opens the highlight's detail over the window, Delete asks
    // and deletes it; both do nothing for a highlight without an id.
    static HighlightCard* forList(ScreenContext& context, const Highlight& highlight,
                                  QWidget* parent = nullptr);

    // The chip labels a highlight gets: its categories in start case joined by " & ", or one chip
    // "Unknown" / "Not Processed" when it has no category list at all.
    static QStringList chipLabels(const Highlight& highlight);

    const Highlight& highlight() const { return highlight_; }
    void setDeleting(bool deleting);

    QList<ui::Chip*> chips() const { return chips_; }
    ui::TextLabel* tagsLabel() const { return tags_; }
    ui::TextLabel* contentLabel() const { return content_; }
    ui::TextLabel* commentLabel() const { return comment_; }
    ui::TextLabel* sourceLabel() const { return source_; }
    TimeAgoWidget* ageLabel() const { return age_; }
    ui::IconButton* viewButton() const { return view_; }
    ui::IconButton* deleteButton() const { return delete_; }

private:
    QWidget* buildChipRow();
    QWidget* buildFooter(const Clock& clock);

    Highlight highlight_;
    QList<ui::Chip*> chips_;
    ui::TextLabel* tags_ = nullptr;
    ui::TextLabel* content_ = nullptr;
    ui::TextLabel* comment_ = nullptr;
    ui::TextLabel* source_ = nullptr;
    TimeAgoWidget* age_ = nullptr;
    ui::IconButton* view_ = nullptr;
    ui::IconButton* delete_ = nullptr;
};
