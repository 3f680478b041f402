/*
 * Builds cards of sample controls, one function per card, each control set to the state it is
 * meant to show. A function collects its widgets in a layout and passes that to section, which
 * puts it in a new card; from then on Qt's parent tree owns the widgets. Hover has no setter, so
 * showHovered imitates a pointer. Handlers capture plain pointers and use the widget they act on,
 * or its sender, as context, so none outlives its widget.
 */
#include "ui/gallery/gallery_sections.h"

#include "ui/button.h"
#include "ui/card.h"
#include "ui/chip.h"
#include "ui/gallery/gallery_section.h"
#include "ui/icon_button.h"
#include "ui/icon_text_row.h"
#include "ui/list_row.h"
#include "ui/markdown_view.h"
#include "ui/message_bar.h"
#include "ui/radio_button.h"
#include "ui/spinner.h"
#include "ui/switch.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace ui;

namespace gallery {

// Takes over the layout passed in: adding it to the card's column makes the card the parent of the
// widgets in it. The card itself is returned without a parent, for the caller to place.
QWidget* section(const QString& title, QLayout* content) {
    auto* card = new Card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(card->contentMargins());
    column->setSpacing(tokens::SpaceM);
    auto* heading = new QLabel(title);
    heading->setFont(textFont(tokens::TextTitle, true));
    column->addWidget(heading);
    column->addLayout(content);
    // Takes the spare height when the card is made taller than its content, so the content stays
    // at the top.
    column->addStretch(1);
    return card;
}

// The palette is copied, changed and set back, because a widget's own palette can only be read.
// The colour is looked up once, at creation.
QWidget* caption(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(textFont(tokens::TextSmall));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color(tokens::SecondaryText));
    label->setPalette(p);
    return label;
}

// Must be called with a widget that may still be unshown: the work is put off to the event loop,
// and is dropped if the widget is destroyed before then.
void showHovered(QWidget* widget) {
    // Once the window is up, so that a real pointer entering it later takes over naturally.
    QTimer::singleShot(0, widget, [widget] {
        // The attribute is what underMouse() reports, and the event is what an enter handler
        // receives; a control may draw its hover from either. The attribute comes first so that a
        // handler asking for it already sees true.
        widget->setAttribute(Qt::WA_UnderMouse, true);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        // sendEvent delivers before it returns, so an event on the stack is enough.
        QCoreApplication::sendEvent(widget, &enter);
        widget->update();
    });
}

namespace {

// The outlined samples differ only in label and text, so both are set here; an omitted text means
// an empty field.
TextField* outlined(const QString& label, const QString& text = QString()) {
    auto* field = new TextField(TextField::Variant::Outlined);
    field->setLabel(label);
    field->setText(text);
    return field;
}

// A validator returns the message to show, or nothing when the text is accepted. Trimming is only
// for the test: three spaces are refused, while " a " passes and is not changed.
std::optional<QString> requireText(const QString& text) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("Highlight text cannot be empty!");
    return std::nullopt;
}

} // namespace

// Shows a two-column table, the name of a state beside a field in that state, and below it the
// borderless fields as one group in a single row.
QWidget* textFieldSection() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(tokens::SpaceM);
    grid->setVerticalSpacing(tokens::SpaceS);

    auto* rest = outlined(QStringLiteral("Notification Email"));
    auto* filled = outlined(QStringLiteral("Notification Email"), QStringLiteral("reader@example.org"));
    auto* hovered = outlined(QStringLiteral("Shortcut Key Combination"), QStringLiteral("Alt + Shift + 1"));
    showHovered(hovered);
    auto* focused = outlined(QStringLiteral("Notification Email"), QStringLiteral("reader@exa"));
    // Nothing here gives the field the focus; the object name lets other code find it and do so.
    focused->setObjectName(QStringLiteral("focusedField"));
    auto* error = outlined(QStringLiteral("Notification Email"), QStringLiteral("reader@example"));
    // The message is set directly rather than by a validator, so the error shows without any
    // typing.
    error->setErrorText(QStringLiteral("Enter a valid email address"));
    auto* disabled = outlined(QStringLiteral("Notification Email"), QStringLiteral("reader@example.org"));
    disabled->setEnabled(false);
    auto* search = outlined(QString());
    search->setPrefixIcon(QStringLiteral("search"));
    search->setHint(QStringLiteral("Search summaries..."));

    auto* type =
        TextField::dropdown(TextField::Variant::Outlined, {QStringLiteral("Auto"), QStringLiteral("Tasks")});
    type->setLabel(QStringLiteral("Summarization Type"));
    auto* category = TextField::dropdown(TextField::Variant::Outlined, {QStringLiteral("All")});
    category->setLabel(QStringLiteral("Category"));
    // An index of -1 clears the choice. A combo box selects its first entry when it is filled,
    // which would contradict the error below.
    category->comboBox()->setCurrentIndex(-1);
    category->setErrorText(QStringLiteral("Please select a category"));

    // The order here is the order on screen. The pairs hold plain QWidget pointers, so fields and
    // drop-downs can share the list.
    const QList<QPair<QString, QWidget*>> states = {{QStringLiteral("rest"), rest},
                                                    {QStringLiteral("filled"), filled},
                                                    {QStringLiteral("hover"), hovered},
                                                    {QStringLiteral("focus"), focused},
                                                    {QStringLiteral("error"), error},
                                                    {QStringLiteral("disabled"), disabled},
                                                    {QStringLiteral("prefix icon, hint"), search},
                                                    {QStringLiteral("drop-down"), type},
                                                    {QStringLiteral("drop-down, error"), category}};
    int row = 0;
    for (const auto& [name, field] : states) {
        grid->addWidget(caption(name), row, 0, Qt::AlignVCenter);
        // Only this call advances the row, so a caption and its field land side by side. After the
        // nine states row is 9, where the borderless group goes.
        grid->addWidget(field, row++, 1);
    }

    // The capture window's borderless fields: one line with an icon, then two and three lines at most.
    auto* source = new TextField(TextField::Variant::Borderless);
    source->setLabel(QStringLiteral("Source (Optional)"));
    source->setLabelAlwaysFloating(true);
    source->setPrefixIcon(QStringLiteral("link"));
    // The last two arguments are the line limits: one line at least and two at most.
    auto* highlight = new TextField(TextField::Variant::Borderless, 1, 2);
    highlight->setLabel(QStringLiteral("Highlighted Text"));
    highlight->setHint(QStringLiteral("Paste or type your highlight here..."));
    highlight->setLabelAlwaysFloating(true);
    // This sample text is not blank, so requireText accepts it; the empty field further down shows
    // the refusal.
    highlight->setValidator(requireText);
    highlight->setText(QStringLiteral("📌 Reading widely is how a mind keeps its range; notes are how it "
                                      "keeps what it found, and a quill keeps both."));
    auto* comment = new TextField(TextField::Variant::Borderless, 1, 3);
    comment->setLabel(QStringLiteral("Comment (Optional)"));
    comment->setHint(QStringLiteral("Add your thoughts..."));
    comment->setLabelAlwaysFloating(true);
    auto* empty = new TextField(TextField::Variant::Borderless, 1, 2);
    empty->setLabel(QStringLiteral("Highlighted Text"));
    empty->setLabelAlwaysFloating(true);
    empty->setValidator(requireText);
    // Runs requireText on the empty text at once, rather than waiting for someone to edit the
    // field.
    empty->validate();
    // Aligned to the top because the group beside it is several fields high; centred, the caption
    // would sit next to the middle ones.
    grid->addWidget(caption(QStringLiteral("borderless")), row, 0, Qt::AlignTop);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(tokens::SpaceS);
    for (QWidget* w : {static_cast<QWidget*>(source), static_cast<QWidget*>(highlight),
                       static_cast<QWidget*>(comment), static_cast<QWidget*>(empty)})
        stack->addWidget(w);
    grid->addLayout(stack, row, 1);
    // The fields take the spare width and the captions keep to what they need.
    grid->setColumnStretch(1, 1);
    return section(QStringLiteral("Text fields"), grid);
}

// Shows a table with a row for each kind of button and a column for each state, followed by three
// rows that span the table: period buttons, icon buttons and the focus ring.
QWidget* buttonSection() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(tokens::SpaceS);
    grid->setVerticalSpacing(tokens::SpaceS);
    const QStringList states = {QStringLiteral("rest"), QStringLiteral("hover"), QStringLiteral("pressed"),
                                QStringLiteral("disabled")};
    // Column 0 belongs to the names of the kinds, so state c goes into column c + 1, here and in
    // the loop below.
    for (int c = 0; c < states.size(); ++c)
        grid->addWidget(caption(states[c]), 0, c + 1, Qt::AlignHCenter);
    const QList<QPair<QString, ButtonKind>> kinds = {
        {QStringLiteral("text"), ButtonKind::Text},
        {QStringLiteral("outlined"), ButtonKind::Outlined},
        {QStringLiteral("raised"), ButtonKind::Raised},
        {QStringLiteral("filled pill"), ButtonKind::FilledPill},
        {QStringLiteral("outlined pill"), ButtonKind::OutlinedPill}};
    // Row 0 holds the state captions. The five kinds fill rows 1 to 5, which leaves 6, 7 and 8 for
    // the spanning rows.
    int row = 1;
    for (const auto& [name, kind] : kinds) {
        grid->addWidget(caption(name), row, 0);
        for (int c = 0; c < states.size(); ++c) {
            auto* b = new Button(
                kind == ButtonKind::Raised ? QStringLiteral("Save") : QStringLiteral("Request"), kind);
            // The numbers compared with c are positions in the list of states: 1 is hover, 2 is
            // pressed and 3 is disabled. Reordering that list means changing these tests as well,
            // or buttons appear under the wrong caption.
            if (c == 1)
                showHovered(b);
            if (c == 2)
                b->setDown(true);
            b->setEnabled(c != 3);
            grid->addWidget(b, row, c + 1, Qt::AlignHCenter);
        }
        ++row;
    }
    // Period buttons as the Summaries tab lays them out.
    auto* pills = new QHBoxLayout;
    pills->setSpacing(tokens::SpaceS + 2);
    pills->addWidget(new Button(QStringLiteral("Today's Summary"), ButtonKind::FilledPill));
    pills->addWidget(new Button(QStringLiteral("Last 7 Days"), ButtonKind::OutlinedPill));
    auto* range = new Button(QStringLiteral("Custom Range"), ButtonKind::OutlinedPill);
    range->setIconName(QStringLiteral("calendar_today"));
    pills->addWidget(range);
    pills->addStretch(1);
    // Spans five columns, one for the names and four for the states. Another state would need a
    // wider span here and in the two rows below.
    grid->addLayout(pills, row++, 0, 1, 5);

    auto* icons = new QHBoxLayout;
    icons->setSpacing(tokens::SpaceS);
    auto* view = new IconButton(QStringLiteral("visibility"), QStringLiteral("View Highlight"));
    auto* hoveredIcon = new IconButton(QStringLiteral("close"), QStringLiteral("Delete Highlight"));
    showHovered(hoveredIcon);
    auto* disabledIcon = new IconButton(QStringLiteral("delete"), QStringLiteral("Delete"));
    disabledIcon->setEnabled(false);
    auto* fab = new IconButton(QStringLiteral("add"), QStringLiteral("New Summary"));
    fab->setButtonStyle(IconButtonStyle::floatingAction());
    // A braced list in a range-based for needs elements of one type. caption returns a QWidget
    // pointer, so the icon buttons are cast to match it.
    for (QWidget* w :
         {caption(QStringLiteral("icon buttons: rest, hover, disabled")), static_cast<QWidget*>(view),
          static_cast<QWidget*>(hoveredIcon), static_cast<QWidget*>(disabledIcon)})
        icons->addWidget(w);
    // Pushes the floating button and its caption to the right, away from the ordinary icon
    // buttons.
    icons->addStretch(1);
    icons->addWidget(caption(QStringLiteral("floating")));
    icons->addWidget(fab);
    grid->addLayout(icons, row++, 0, 1, 5);

    // The keyboard focus ring: Tab walks it through every control; `ui_gallery --focus-ring` opens with it
    // here rather than on the focused text field's example.
    auto* keyboard = new QHBoxLayout;
    keyboard->setSpacing(tokens::SpaceS);
    auto* focused = new Button(QStringLiteral("Save"), ButtonKind::Raised);
    focused->setObjectName(QStringLiteral("focusRingExample"));
    keyboard->addWidget(caption(QStringLiteral("focus ring (Tab moves it, Enter or Space activates)")));
    keyboard->addWidget(focused);
    keyboard->addStretch(1);
    grid->addLayout(keyboard, row, 0, 1, 5);
    return section(QStringLiteral("Buttons"), grid);
}

// Shows the chips in one row, then a card with its own border colour inside the section's card.
QWidget* chipAndCardSection() {
    auto* column = new QVBoxLayout;
    column->setSpacing(tokens::SpaceM);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(tokens::SpaceS);
    auto* plain = new Chip(QStringLiteral("Development & Coding"));
    plain->setTextSelectable(true);
    auto* hovered = new Chip(QStringLiteral("Tools & Resources"));
    showHovered(hovered);
    auto* selected = new Chip(QStringLiteral("Selected"));
    selected->setSelected(true);
    auto* closable = new Chip(QStringLiteral("refactoring"));
    closable->setClosable(true);
    auto* disabled = new Chip(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    // Closing only hides the chip. It stays alive with its parent, and the layout closes the gap
    // because hidden widgets take no space.
    QObject::connect(closable, &Chip::closeClicked, closable, &QWidget::hide);
    // The handler sets the opposite of the state it reads at the click, so the chip, selected at
    // first, is cleared by one click and selected again by the next.
    QObject::connect(selected, &Chip::clicked, selected,
                     [selected] { selected->setSelected(!selected->isSelected()); });
    for (Chip* chip : {plain, hovered, selected, closable, disabled})
        chips->addWidget(chip);
    chips->addStretch(1);
    column->addLayout(chips);

    auto* card = new Card;
    // The lambda is called on the spot: it starts from the default style and replaces the border,
    // so the other settings keep following the defaults.
    card->setCardStyle([] {
        CardStyle s = CardStyle::defaults();
        s.border = color(tokens::SurfaceVariant);
        return s;
    }());
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(card->contentMargins());
    auto* title = new QLabel(QStringLiteral("Weekly tasks from your highlights"));
    title->setFont(textFont(tokens::TextTitle, true));
    auto* body =
        new QLabel(QStringLiteral("Colour emoji in text: 📌 pinned  📅 2024-05-01-2024-05-07  🔎 search  "
                                  "🏷️ tags"));
    // Without wrapping, the long line would set the minimum width of the card.
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inner->addWidget(title);
    inner->addWidget(body);
    column->addWidget(card);
    return section(QStringLiteral("Chips and cards"), column);
}

// Puts the switches, the spinner and the two message buttons in one row, with wider gaps between
// the groups.
QWidget* progressSection() {
    auto* row = new QHBoxLayout;
    row->setSpacing(tokens::SpaceM);
    row->addWidget(caption(QStringLiteral("switch: off, on, disabled")));
    auto* off = new Switch;
    auto* on = new Switch;
    on->setChecked(true);
    auto* disabled = new Switch;
    // The disabled switch is also on, so its look can be compared with the enabled one beside it.
    disabled->setChecked(true);
    disabled->setEnabled(false);
    for (Switch* s : {off, on, disabled})
        row->addWidget(s);
    row->addSpacing(tokens::SpaceL);
    row->addWidget(caption(QStringLiteral("spinner")));
    row->addWidget(new Spinner);
    row->addSpacing(tokens::SpaceL);
    auto* success = new Button(QStringLiteral("Success message"), ButtonKind::Outlined);
    auto* failure = new Button(QStringLiteral("Error message"), ButtonKind::Outlined);
    // A message appears on a click, not when the gallery opens. The button is both the context of
    // the connection and the widget handed to MessageBar.
    QObject::connect(success, &Button::clicked, success, [success] {
        MessageBar::show(success, QStringLiteral("Summary request has been sent successfully!"),
                         MessageKind::Success);
    });
    QObject::connect(failure, &Button::clicked, failure, [failure] {
        MessageBar::show(failure, QStringLiteral("Failed to save notification settings. Please try again."),
                         MessageKind::Error);
    });
    row->addWidget(success);
    row->addWidget(failure);
    row->addStretch(1);
    return section(QStringLiteral("Switch, spinner, message bar"), row);
}

// Stacks three independent samples: rows in a card, a pair of radio buttons, and two progress
// bars.
QWidget* listSection() {
    auto* column = new QVBoxLayout;
    column->setSpacing(tokens::SpaceS);
    auto* card = new Card;
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(card->contentMargins());
    // With no spacing the rows touch, and the divider alone separates them.
    rows->setSpacing(0);
    auto* first = new ListRow(QStringLiteral("Privacy Policy"));
    auto* second = new ListRow(QStringLiteral("Terms of Service"));
    // Only the second row has a divider above, which gives one line between the two and none at
    // the top edge.
    second->setDividerAbove(true);
    rows->addWidget(first);
    rows->addWidget(second);
    column->addWidget(card);
    // Qt groups auto-exclusive buttons by parent, so the pair gets a widget of its own and cannot
    // affect buttons elsewhere.
    auto* choices = new QWidget;
    auto* choiceColumn = new QVBoxLayout(choices);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    auto* chosen = new RadioButton(QStringLiteral("Chosen"), choices);
    chosen->setChecked(true);
    choiceColumn->addWidget(chosen);
    choiceColumn->addWidget(new RadioButton(QStringLiteral("Not chosen"), choices));
    column->addWidget(choices);
    column->addWidget(caption(QStringLiteral("progress: 60 %, busy")));
    auto* part = new LinearProgress;
    part->setRange(0, 100);
    // 60 in a range of 0 to 100 is the 60 % named in the caption; a change here needs one there.
    part->setValue(60);
    auto* busy = new LinearProgress;
    // A range of 0 to 0 means that the length of the work is unknown, the convention QProgressBar
    // uses for its busy state.
    busy->setRange(0, 0);
    column->addWidget(part);
    column->addWidget(busy);
    return section(QStringLiteral("List rows, radio choices, progress bar"), column);
}

// Shows one selectable view with a broad sample, one view with selection turned off, and two list
// rows.
QWidget* markdownSection() {
    auto* column = new QVBoxLayout;
    auto* view = new MarkdownView;
    view->setFitToContent(true);
    // One text covers a heading, open and done tasks, bold, struck and italic words, a link, a
    // table and a code block, so a change to the drawing of one of them can be seen here. The
    // blank lines keep the blocks apart.
    view->setMarkdown(
        QStringLiteral("## Tasks\n\n- [ ] Schedule the quarterly planning meeting\n- [x] Renew the domain\n\n"
                       "Systems beat **goals**; ~~motivation~~ the *environment* decides. See "
                       "[the notes](https://example.org/notes) (links are never opened).\n\n"
                       "| Category | Highlights |\n|---|---|\n| Productivity | 14 |\n| Technology | 31 |\n\n"
                       "```\nmeasure before you optimise\n```\n"));
    column->addWidget(view);
    column->addWidget(
        caption(QStringLiteral("Not selectable (a highlight's detail): presses select nothing")));
    auto* fixed = new MarkdownView;
    fixed->setFitToContent(true);
    // The other view leaves this setting at its default, so the two can be compared by dragging
    // over their text.
    fixed->setTextSelectable(false);
    fixed->setMarkdown(QStringLiteral("### Deep work\n\n1. One task at a time\n2. *No* notifications\n"));
    column->addWidget(fixed);
    column->addWidget(
        caption(QStringLiteral("List rows (the highlights a summary cites): hover, Tab, Enter")));
    // A long text here and a short one below show how a row copes with both.
    column->addWidget(
        new IconTextRow(QStringLiteral("bookmark"),
                        QStringLiteral("Small daily habits compound; the environment decides more "
                                       "than motivation does.")));
    column->addWidget(new IconTextRow(QStringLiteral("bookmark"), QStringLiteral("Systems beat goals.")));
    return section(QStringLiteral("Markdown view"), column);
}

} // namespace gallery
