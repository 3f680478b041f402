/*
 * Builds the form for capturing or editing a highlight and the screen around it. The form's
 * constructor creates the fields; the editing variant then fills them, and the presence of a
 * highlight in editing_ later decides whether a save becomes an update or an insert. Both requests
 * follow the same path: mark the form as saving, send, clear the mark on either answer, then
 * announce the change and ask to be closed, or show an error. The screen links the two sides: its
 * main action calls save(), and the form's signals drive the busy state and the closing.
 */
#include "screens/capture/capture_highlight_screen.h"

#include "core/helper_date.h"
#include "core/helper_text.h"
#include "service/backend.h"
#include "service/highlight_rest_service.h"
#include "service/user_message.h"
#include "ui/card.h"
#include "ui/centred_scroll.h"
#include "ui/chip.h"
#include "ui/flow_layout.h"
#include "ui/icon_button.h"
#include "ui/message_bar.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A field of one line uses the plain constructor; a larger maxLines passes a line range starting
// at 1.
ui::TextField* borderlessField(const QString& label, const QString& hint, int maxLines, QWidget* parent) {
    auto* field = maxLines == 1 ? new ui::TextField(ui::TextField::Variant::Borderless, parent)
                                : new ui::TextField(ui::TextField::Variant::Borderless, 1, maxLines, parent);
    field->setLabel(label);
    field->setHint(hint);
    field->setLabelAlwaysFloating(true);
    return field;
}

} // namespace

// The three build methods also set the member pointers to the fields, so nothing may use those
// pointers before they have run.
CaptureHighlightForm::CaptureHighlightForm(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(ui::tokens::SpaceM, ui::tokens::SpaceM, ui::tokens::SpaceM,
                               ui::tokens::SpaceM);
    column->setSpacing(ui::tokens::SpaceM);
    column->addWidget(buildHeader());
    column->addWidget(buildFieldsCard());
    column->addWidget(buildTagsCard());
    column->addStretch(1);
}

// Delegates first, so the widgets exist by the time they are filled. The tags are assigned as a
// whole and not through addTag(), so they keep their stored form and order, and the chips need an
// explicit renderTags().
CaptureHighlightForm::CaptureHighlightForm(ScreenContext& context, const Highlight& editing, QWidget* parent)
    : CaptureHighlightForm(context, parent) {
    editing_ = editing;
    day_->setText(QStringLiteral("📅 ") + dateUTCToCalendarString(editing.createdDate.toLocal()));
    highlight_->setText(editing.content);
    source_->setText(editing.source.value_or(QString()));
    comment_->setText(editing.comment.value_or(QString()));
    tags_ = editing.tags;
    renderTags();
}

QWidget* CaptureHighlightForm::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new ui::TextLabel(tr("📌 Highlight Details"), ui::TextRole::Title, header));
    row->addStretch(1);
    day_ = new ui::TextLabel(QStringLiteral("📅 ") + dateUTCToCalendarString(context_.clock.now().toLocal()),
                             ui::TextRole::Secondary, header);
    day_->setWordWrap(false);
    row->addWidget(day_);
    return header;
}

QWidget* CaptureHighlightForm::buildFieldsCard() {
    auto* card = new ui::Card(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(card->contentMargins());
    column->setSpacing(ui::tokens::SpaceM);
    source_ = borderlessField(tr("Source (Optional)"), QString(), 1, card);
    source_->setPrefixIcon(QStringLiteral("link"));
    highlight_ = borderlessField(tr("Highlighted Text"), tr("Paste or type your highlight here..."), 4, card);
    // Blank text counts as empty: "  " trims to "" and is refused. insert() and update() trim the
    // same way, so the content they send after this check is not empty.
    highlight_->setValidator([](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) {
            return tr("Highlight text cannot be empty!");
        }
        return std::nullopt;
    });
    comment_ = borderlessField(tr("Comment (Optional)"), tr("Add your thoughts..."), 3, card);
    for (ui::TextField* field : {source_, highlight_, comment_}) {
        column->addWidget(field);
    }
    return card;
}

QWidget* CaptureHighlightForm::buildTagsCard() {
    auto* card = new ui::Card(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(card->contentMargins());
    column->setSpacing(ui::tokens::SpaceS);
    column->addWidget(new ui::TextLabel(tr("🏷️ Tags"), ui::TextRole::Title, card));

    auto* row = new QHBoxLayout;
    tagInput_ = new ui::TextField(ui::TextField::Variant::Outlined, card);
    tagInput_->setHint(tr("Add a tag..."));
    tagInput_->setAccessibleLabel(tr("Add a tag"));
    addTag_ = new ui::IconButton(QStringLiteral("add"), tr("Add tag"), card);
    addTag_->setAccessibleName(tr("Add tag"));
    row->addWidget(tagInput_, 1);
    row->addWidget(addTag_);
    column->addLayout(row);
    // The button and the field's submit both end in addTag(), so the same rules apply to either
    // way of adding.
    connect(addTag_, &QAbstractButton::clicked, this, [this] { addTag(tagInput_->text()); });
    connect(tagInput_, &ui::TextField::submitted, this, [this](const QString& text) { addTag(text); });

    chips_ = new QWidget(card);
    chipFlow_ = new ui::FlowLayout(chips_, ui::tokens::SpaceS, ui::tokens::SpaceS);
    column->addWidget(chips_);
    return card;
}

bool CaptureHighlightForm::addTag(const QString& text) {
    // Tags are kept exactly as typed: blanks are part of a tag, and "a " is not "a".
    if (text.isEmpty() || tags_.contains(text)) {
        return false;
    }
    tags_ << text;
    // The input is cleared only after a tag was added; a refused duplicate stays in the field.
    // With tags "a" and "b", typing "a" again returns false above and changes nothing.
    tagInput_->setText(QString());
    renderTags();
    return true;
}

// `text` can be the copy held by the closure of the chip being removed. It stays valid throughout
// because renderTags() deletes the old chips later, not during this call.
void CaptureHighlightForm::removeTag(const QString& text) {
    if (tags_.removeOne(text)) {
        renderTags();
    }
}

void CaptureHighlightForm::renderTags() {
    // The chip whose close icon asked for this is still inside its own signal: hide the old chips now and
    // delete them once control is back in the event loop.
    while (QLayoutItem* item = chipFlow_->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        // takeAt() hands over the layout item but not its widget, so the item is deleted here,
        // apart from the chip.
        delete item;
    }
    for (const QString& tag : tags_) {
        auto* chip = new ui::Chip(tag, chips_);
        chip->setClosable(true);
        chip->setAccessibleName(tr("Tag %1").arg(tag));
        // The tag is captured by value, since the list it comes from changes with each added or
        // removed tag while the chip waits for its click.
        connect(chip, &ui::Chip::closeClicked, this, [this, tag] { removeTag(tag); });
        chipFlow_->addWidget(chip);
        chip->show(); // at once, not on the next turn of the event loop
    }
}

// The flag stops a second save() at once; the signal lets the screen disable its button. Both must
// be reset on success and on failure, or the form could not save again.
void CaptureHighlightForm::setSaving(bool saving) {
    saving_ = saving;
    emit savingChanged(saving);
}

// The saving check comes first, so a repeated call during a request does not even validate.
void CaptureHighlightForm::save() {
    if (saving_ || !highlight_->validate()) {
        return;
    }
    if (editing_) {
        update();
    } else {
        insert();
    }
}

// The user may have left the screen while the request ran. A form no longer visible shows no
// message and does not ask to be closed a second time.
void CaptureHighlightForm::saved() {
    if (isVisible()) {
        ui::MessageBar::show(this, tr("Highlight saved successfully!"), ui::MessageKind::Success);
        emit closeRequested();
    }
}

void CaptureHighlightForm::update() {
    // Without an id there is nothing to address the update to. The check stands before
    // setSaving(true), so the form does not stay busy without a request.
    if (!editing_->id) {
        return;
    }
    setSaving(true);
    const Json fields = highlightFieldsBody(highlight_->text().trimmed(), fromControllerText(source_->text()),
                                            fromControllerText(comment_->text()), tags_);
    context_.backend.updateHighlight(*editing_->id, fields)
        .then(
            this,
            [this](const Highlight& updated) {
                setSaving(false);
                // Takes over the server's answer, so a later save starts from it. The change is
                // announced before saved(), which means listeners hear of it even when the form is
                // hidden.
                editing_ = updated;
                context_.events.highlightChanged.add(updated);
                saved();
            },
            [this](const RestError& error) {
                setSaving(false);
                if (isVisible()) {
                    ui::MessageBar::show(this, userMessage(error), ui::MessageKind::Error);
                }
            });
}

void CaptureHighlightForm::insert() {
    // The creation time is read when the save starts, so it can be later than the day in the
    // header, which was set when the form was built.
    const Highlight highlight(std::nullopt, highlight_->text().trimmed(), context_.clock.now(),
                              fromControllerText(source_->text()), fromControllerText(comment_->text()),
                              std::nullopt, tags_, false, false);
    setSaving(true);
    context_.backend.insertHighlight(insertHighlightBody(highlight))
        .then(
            this,
            [this] {
                setSaving(false);
                // This success callback receives no highlight, so the event only signals that
                // something was added, unlike highlightChanged, which carries the updated one.
                context_.events.highlightUpdate.add();
                saved();
            },
            [this](const RestError&) {
                setSaving(false);
                if (isVisible()) {
                    ui::MessageBar::show(this, tr("Failed to save highlight. Please try again."),
                                         ui::MessageKind::Error);
                }
            });
}

CaptureHighlightScreen::CaptureHighlightScreen(ScreenContext& context, QWidget* parent)
    : CaptureHighlightScreen(context, std::nullopt, parent) {}

CaptureHighlightScreen::CaptureHighlightScreen(ScreenContext& context, const Highlight& editing,
                                               QWidget* parent)
    : CaptureHighlightScreen(context, std::optional<Highlight>(editing), parent) {}

CaptureHighlightScreen::CaptureHighlightScreen(ScreenContext& context, std::optional<Highlight> editing,
                                               QWidget* parent)
    : FormScreen(context, parent) {
    // form_ is null until the content has been built, so a press before then does nothing.
    connect(this, &FormScreen::mainActionTriggered, this, [this] {
        if (form_) {
            form_->save();
        }
    });
    const QString title = editing ? tr("Edit Highlight") : tr("New Highlight");
    // The content may be built long after this constructor has returned, when a session appears,
    // so the highlight is captured by value. Each build points form_ at the new form and connects
    // that form's signals.
    buildFrame(title, tr("Save"), [this, editing] {
        form_ = editing ? new CaptureHighlightForm(context_, *editing) : new CaptureHighlightForm(context_);
        QScrollArea* scroll = ui::contentColumnScroll(form_, ui::tokens::SpaceS);
        connect(form_, &CaptureHighlightForm::closeRequested, this, &FormScreen::close);
        connect(form_, &CaptureHighlightForm::savingChanged, this, &FormScreen::setBusy);
        return scroll;
    });
}
