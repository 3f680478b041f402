#pragma once

#include "core/entities.h"
#include "core/highlight_search.h"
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

// One highlight in a list: a "Favourite" mark (a star and the word, read as such by assistive technology)
// when the reader marked it, its category chips and tag chips, the content (cut at 1024 UTF-16 units), the
// comment in a shaded box when there is one, the source and the age, kept current; "View Highlight" and
// "Delete Highlight" buttons in the top right corner run the actions the list hands in. While
// setDeleting(true) the delete button is disabled, so a highlight that is being deleted cannot be
// deleted twice. A list that searches hands in a link action: each tag and the source become links that
// run it. A search result shows its snippet in place of the content, with the matched words marked.
//
// Lists hold hundreds of these, so the card paints its texts and chips itself and its two buttons are its
// only child widgets; its texts are selectable and copyable as a painted text card's are.
class HighlightCard : public ui::PaintedTextCard {
    Q_OBJECT
public:
    // Each action gets the card it belongs to (the delete flow disables the card meanwhile).
    using Action = std::function<void(HighlightCard&)>;
    enum class Link { Tag, Source };
    // A tag or the source followed, with its text.
    using LinkAction = std::function<void(Link, const QString&)>;

    HighlightCard(const Clock& clock, const Highlight& highlight, Action onView, Action onDelete,
                  QWidget* parent = nullptr);
    ~HighlightCard() override;

    // A card of the Home and Library lists: View opens the highlight's detail over the window, Delete asks
    // and deletes it; both do nothing for a highlight without an id.
    static HighlightCard* forList(ScreenContext& context, const Highlight& highlight,
                                  QWidget* parent = nullptr, LinkAction onLink = {});
    // A card of the search results: as forList, showing the hit's snippet with its marks.
    static HighlightCard* forSearchResult(ScreenContext& context, const HighlightSearchHit& hit,
                                          LinkAction onLink, QWidget* parent = nullptr);

    // The chip labels a highlight gets: its categories in start case joined by " & ", or one chip
    // "Unknown" / "Not Processed" when it has no category list at all.
    static QStringList chipLabels(const Highlight& highlight);

    const Highlight& highlight() const { return highlight_; }
    void setDeleting(bool deleting);
    // Tags and the source become links that run `onLink`; "No source" stays a text.
    void setLinkAction(LinkAction onLink);
    // Shows `snippet` in place of the content, its marks drawn; assistive technology reads it plainly.
    void showSnippet(const HighlightSnippet& snippet);

    // The texts as shown: empty tags or comment when there are none; the tags joined by ", ".
    QStringList chipTexts() const;
    bool showsFavourite() const { return indexOf(Part::Favourite) >= 0; }
    QStringList tagTexts() const;
    QString tagsText() const;
    QString contentText() const;
    bool hasComment() const;
    QString commentText() const;
    QString sourceText() const;
    bool sourceIsItalic() const;
    const TimeAgoWidget& age() const { return age_; }
    // Where the content is drawn. The painted texts, in reading order: the favourite mark, chips, tags,
    // content, comment, source, age.
    QRect contentRect() const;
    // The painted index of the content, of the source and of tag `n` (-1 when the card has none).
    int contentIndex() const { return indexOf(Part::Content); }
    int sourceIndex() const { return indexOf(Part::Source); }
    int tagIndex(int n) const;
    ui::IconButton* viewButton() const { return view_; }
    ui::IconButton* deleteButton() const { return delete_; }

    QSize minimumSizeHint() const override;

protected:
    int arrange(int width) override;
    void paintBehindText(QPainter& painter, int index) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Part { Favourite, Chip, Tag, Content, Comment, Source, Age };

    void addPart(Part part, const QString& text, const QFont& font, const QColor& colour,
                 ui::TextBlock::Wrap wrap);
    // The index of the part's (first) text, -1 when the card has none.
    int indexOf(Part part) const;
    int arrangeTopRow(int left, int top, int width);
    void ageChanged();
    void followLink(int index);

    Highlight highlight_;
    std::vector<Part> parts_; // what each painted text is
    QRect viewRect_;
    QRect deleteRect_;
    TimeAgoWidget age_;
    ui::IconButton* view_ = nullptr;
    ui::IconButton* delete_ = nullptr;
    LinkAction onLink_;
};
