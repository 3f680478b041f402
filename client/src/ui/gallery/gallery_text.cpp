/*
 * Builds one column with three kinds of text sample: labels in the different text roles, a flow
 * layout of chips, and a single card that paints several texts itself. Each sample's own words
 * name the role or feature it shows, so the wording and the role passed beside it must change
 * together. The caption() lines introduce the last two groups, and section() receives the whole
 * column.
 */
#include "ui/chip.h"
#include "ui/flow_layout.h"
#include "ui/gallery/gallery_section.h"
#include "ui/gallery/gallery_sections.h"
#include "ui/painted_text_card.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QVBoxLayout>

namespace gallery {

QWidget* textSection() {
    auto* column = new QVBoxLayout;
    column->setSpacing(ui::tokens::SpaceS);
    column->addWidget(
        new ui::TextLabel(QStringLiteral("Headline: AI Suggested Categories"), ui::TextRole::Headline));
    column->addWidget(new ui::TextLabel(QStringLiteral("Title: Recent Highlights"), ui::TextRole::Title));
    auto* body =
        new ui::TextLabel(QStringLiteral("Body (selectable): A strategy is a set of choices about what "
                                         "not to do."),
                          ui::TextRole::Body);
    // Selection is switched on for this label alone; the other role samples keep the label's
    // default.
    body->setSelectable(true);
    column->addWidget(body);
    column->addWidget(new ui::TextLabel(QStringLiteral("Secondary: 12 highlights"), ui::TextRole::Secondary));
    column->addWidget(
        new ui::TextLabel(QStringLiteral("Note: Use in Monday's planning."), ui::TextRole::Note));
    auto* noSource = new ui::TextLabel(QStringLiteral("Small, italic: No source"), ui::TextRole::Small);
    // Italic is set on the label, separately from its role.
    noSource->setItalic(true);
    column->addWidget(noSource);

    // The flow layout works inside a widget of its own, so the column treats the wrapped chips as
    // one entry.
    auto* chips = new QWidget;
    auto* flow = new ui::FlowLayout(chips, ui::tokens::SpaceS, ui::tokens::SpaceXS);
    for (const char* label : {"Strategy & Planning", "Productivity", "Deep Work", "Learning & Education",
                              "Technology", "Leadership"})
        flow->addWidget(new ui::Chip(QString::fromLatin1(label)));
    // A plain label among the chips shows that the layout also takes widgets of another type and
    // height.
    flow->addWidget(new ui::TextLabel(QStringLiteral("strategy, focus"), ui::TextRole::Small));
    column->addWidget(caption(QStringLiteral("flow layout: chips wrap onto the next row")));
    column->addWidget(chips);

    // What list items use instead of labels: the same roles, painted by the card.
    auto* painted = new ui::PaintedTextCard;
    painted->addText(QStringLiteral("Title: Weekly summary"), ui::TextRole::Title);
    painted->addText(QStringLiteral("Body: every text can be selected with the pointer, a word with a double "
                                    "click, and copied with Ctrl+C or the context menu."),
                     ui::TextRole::Body);
    painted->addText(QStringLiteral("Small: 📅 2024-05-01-2024-05-07"), ui::TextRole::Small);
    // addText() returns a number that later calls use to address that text, so it is kept for the
    // texts that get marks or a link.
    const int marked =
        painted->addText(QStringLiteral("Marked: the words a search matched stand out."), ui::TextRole::Body);
    // Each pair is a start, counted from 0, and a length. "Marked: " fills 0 to 7, so {8, 9}
    // covers "the words" and {20, 6} covers "search". Rewording the sample means counting these
    // again.
    painted->setMarks(marked, {{8, 9}, {20, 6}});
    const int link =
        painted->addText(QStringLiteral("Link: click, or Enter with the cursor in it"), ui::TextRole::Small);
    painted->setLink(link, true);
    column->addWidget(
        caption(QStringLiteral("painted text card: texts without a label each, marks, a link")));
    column->addWidget(painted);
    return section(QStringLiteral("Text roles, flow layout, painted texts"), column);
}

} // namespace gallery
