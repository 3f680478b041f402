#pragma once

#include "core/entities.h"
#include "screens/highlights/time_ago.h"
#include "screens/screen_context.h"
#include "ui/card.h"
#include "ui/text_block.h"

#include <QClipboard>
#include <QStringList>
#include <functional>
#include <memory>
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
// Lists hold hundreds of these, so the card paints its texts and chips itself (laid out once per width)
// and its two buttons are its only child widgets. Every text can still be selected with the pointer and
// copied (Ctrl+C or the context menu), one text at a time as with separate labels; to assistive
// technology each painted text is a static text inside the card, as a label would be.
class HighlightCard : public ui::Card {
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
    const TimeAgo& age() const { return age_; }
    // Where the content is drawn, and the text the pointer has selected (empty when none).
    QRect contentRect() const;
    QString selectedText() const;
    // The painted texts in reading order (chips, tags, content, comment, source, age) and where each is.
    int paintedTextCount() const { return int(texts_.size()); }
    QString paintedText(int index) const;
    QRect paintedTextRect(int index) const;
    ui::IconButton* viewButton() const { return view_; }
    ui::IconButton* deleteButton() const { return delete_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Part { Chip, Tags, Content, Comment, Source, Age };
    struct Text {
        Part part;
        QColor colour;
        ui::TextBlock block;
        QPoint origin; // where the text is drawn, at the arranged width
        QRect box;     // the chip or comment box around it; the text's own area otherwise
    };

    void addText(Part part, const QString& text, const QFont& font, const QColor& colour,
                 ui::TextBlock::Wrap wrap);
    const Text* textOf(Part part) const;
    Text* textOf(Part part);
    // Places every text and the buttons for `width`; cached until the width or a text changes.
    void arrange(int width) const;
    int arrangeTopRow(int left, int top, int width) const;
    int textAt(const QPoint& point) const;
    int positionIn(int text, const QPoint& point) const;
    void select(int text, int start, int end);
    void copySelection(QClipboard::Mode mode) const;
    void ageChanged();

    Highlight highlight_;
    mutable std::vector<Text> texts_;
    mutable int arrangedWidth_ = -1;
    mutable int arrangedHeight_ = 0;
    mutable QRect viewRect_;
    mutable QRect deleteRect_;
    TimeAgo age_;
    ui::IconButton* view_ = nullptr;
    ui::IconButton* delete_ = nullptr;
    int selected_ = -1;
    int anchor_ = 0;
    int cursor_ = 0;
    bool selecting_ = false;
};
