#pragma once

#include "core/entities.h"
#include "screens/highlights/time_ago_widget.h"
#include "screens/screen_context.h"
#include "ui/painted_text_card.h"

#include <QStringList>
#include <functional>
#include <vector>

class Clock;
namespace ui {
class IconButton;
} // namespace ui

// One highlight in a list: its category chips and tags, the content (cut at 1024 UTF-16 units), the
// comment in a shaded box when there is one, the source and the age, kept current; "View Highlight" and
// "Delete Highlight" buttons in the top right corner run the actions the list hands in. While
// setDeleting(true) the delete button is disabled, so a highlight that is being deleted cannot be
// deleted twice.
//
// Lists hold hundreds of these, so the card paints its texts and chips itself and its two buttons are its
// only child widgets; its texts are selectable and copyable as a painted text card's are.
class HighlightCard : public ui::PaintedTextCard {
    Q_OBJECT
public:
    // Each action gets the card it belongs to (the delete flow disables the card meanwhile).
    using Action = std::function<void(HighlightCard&)>;

    HighlightCard(const Clock& clock, const Highlight& highlight, Action onView, Action onDelete,
                  QWidget* parent = nullptr);
    ~HighlightCard() override;

    // A card of the Home and Library lists: View opens the highlight's detail over the window, Delete asks
    // and deletes it; both do nothing for a highlight without an id.
    static HighlightCard* forList(ScreenContext& context, const Highlight& highlight,
                                  QWidget* parent = nullptr);

    // The chip labels a highlight gets: its categories in start case joined by " & ", or one chip
    // "Unknown" / "Not Processed" when it has no category list at all.
    static QStringList chipLabels(const Highlight& highlight);

    const Highlight& highlight() const { return highlight_; }
    void setDeleting(bool deleting);

    // The texts as shown: empty tags or comment when there are none.
    QStringList chipTexts() const;
    QString tagsText() const;
    QString contentText() const;
    bool hasComment() const;
    QString commentText() const;
    QString sourceText() const;
    bool sourceIsItalic() const;
    const TimeAgoWidget& age() const { return age_; }
    // Where the content is drawn. The painted texts, in reading order: chips, tags, content, comment,
    // source, age.
    QRect contentRect() const;
    ui::IconButton* viewButton() const { return view_; }
    ui::IconButton* deleteButton() const { return delete_; }

    QSize minimumSizeHint() const override;

protected:
    int arrange(int width) override;
    void paintBehindText(QPainter& painter, int index) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Part { Chip, Tags, Content, Comment, Source, Age };

    void addPart(Part part, const QString& text, const QFont& font, const QColor& colour,
                 ui::TextBlock::Wrap wrap);
    // The index of the part's (first) text, -1 when the card has none.
    int indexOf(Part part) const;
    int arrangeTopRow(int left, int top, int width);
    void ageChanged();

    Highlight highlight_;
    std::vector<Part> parts_; // what each painted text is
    QRect viewRect_;
    QRect deleteRect_;
    TimeAgoWidget age_;
    ui::IconButton* view_ = nullptr;
    ui::IconButton* delete_ = nullptr;
};
