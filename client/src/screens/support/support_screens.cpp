/*
 * Puts a support form in a scrolling card and carries it from "Submit" to the server's answer.
 * Each concrete screen supplies only a title and a factory for its form; the base screen keeps the
 * factory in the content builder it hands to buildFrame(). The form is not stored afterwards:
 * submitting looks it up in the paywall's content, validates it, sends it through the backend,
 * then either closes the screen or frees it for another try.
 */
#include "screens/support/support_screens.h"

#include "screens/support/support_forms.h"
#include "ui/card.h"
#include "ui/message_bar.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kMinCardWidth = 316;

// The form in a card, centred and scrolling.
QWidget* framed(SupportForm* form) {
    auto* scroll = new QScrollArea;
    // Lets the holder follow the viewport's width; otherwise it would keep its own size and the
    // card could not grow or shrink with the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(ui::tokens::SpaceM, ui::tokens::SpaceM, ui::tokens::SpaceM,
                               ui::tokens::SpaceM);
    auto* card = new ui::Card(holder);
    card->setMinimumWidth(kMinCardWidth);
    card->setMaximumWidth(form->maximumCardWidth());
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(card->contentMargins());
    // The factory makes the form without a parent; adding it here puts it under the card, where
    // form() can later find it.
    inside->addWidget(form);
    // The card takes the width first, up to its maximum, and the two spacers share the rest: with
    // 1600 pixels inside the margins and a maximum of 1420, each side gets 90.
    centre->addStretch(0);
    centre->addWidget(card, 1, Qt::AlignTop);
    centre->addStretch(0);
    scroll->setWidget(holder);
    return scroll;
}

} // namespace

ui::TextField* SupportForm::addRequiredField(const QString& label, const QString& hint, int lines) {
    auto* field = lines > 1 ? new ui::TextField(ui::TextField::Variant::Outlined, lines, lines, this)
                            : new ui::TextField(ui::TextField::Variant::Outlined, this);
    field->setLabel(label);
    field->setHint(hint);
    // The label is captured by value because the validator outlives this call.
    field->setValidator([label](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return tr("Please enter ") + label;
        return std::nullopt;
    });
    // A form has to install its layout before adding fields; without one the field is a child that
    // nothing positions.
    if (layout())
        layout()->addWidget(field);
    return field;
}

SupportScreen::SupportScreen(ScreenContext& context, const QString& title, std::function<SupportForm*()> form,
                             QWidget* parent)
    : FormScreen(context, parent)
    , title_(title) {
    connect(this, &FormScreen::mainActionTriggered, this, &SupportScreen::submit);
    buildFrame(title, tr("Submit"), [form = std::move(form)]() -> QWidget* { return framed(form()); });
}

SupportForm* SupportScreen::form() const {
    QWidget* content = paywall()->content();
    return content ? content->findChild<SupportForm*>() : nullptr;
}

void SupportScreen::submit() {
    SupportForm* shown = form();
    // Busy is tested before validate(), so a repeated click does not run the field checks again.
    if (!shown || isBusy() || !shown->validate()) {
        return;
    }
    setBusy(true);
    shown->send(context_.backend)
        .then(
            this,
            [this, shown] {
                ui::MessageBar::show(this, shown->successMessage(), ui::MessageKind::Success);
                close();
            },
            [this](const RestError&) {
                // The failure log has the details; the form keeps everything typed for another try.
                setBusy(false);
                ui::MessageBar::show(this, tr("Failed to send. Please try again."), ui::MessageKind::Error);
            });
}

FeedbackScreen::FeedbackScreen(ScreenContext& context, QWidget* parent)
    : SupportScreen(
          context, tr("Provide Feedback"), [] { return new FeedbackForm; }, parent) {}

ReportBugScreen::ReportBugScreen(ScreenContext& context, QWidget* parent)
    : SupportScreen(
          context, tr("Report a Bug"), [] { return new BugReportForm; }, parent) {}

ProposeFeatureScreen::ProposeFeatureScreen(ScreenContext& context, QWidget* parent)
    : SupportScreen(
          context, tr("Propose a Feature"), [] { return new FeatureRequestForm; }, parent) {}
