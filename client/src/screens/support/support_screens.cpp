#include "screens/support/support_screens.h"

#include "screens/session/sign_in_paywall.h"
#include "screens/support/support_forms.h"
#include "ui/app_bar.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/message_bar.h"
#include "ui/navigation.h"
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
    inside->addWidget(form);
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
    field->setValidator([label](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return tr("Please enter ") + label;
        return std::nullopt;
    });
    if (layout())
        layout()->addWidget(field);
    return field;
}

SupportScreen::SupportScreen(ScreenContext& context, const QString& title, std::function<SupportForm*()> form,
                             QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , title_(title) {
    const GuardedScreen frame = frameGuardedScreen(
        *this, context, title, [form = std::move(form)]() -> QWidget* { return framed(form()); },
        [this](ui::AppBar& bar) {
            cancel_ = bar.addTextAction(tr("Cancel"));
            submit_ = bar.addTextAction(tr("Submit"), ui::AppBar::TextAction::Main);
            connect(cancel_, &QAbstractButton::clicked, this, &SupportScreen::close);
            connect(submit_, &QAbstractButton::clicked, this, &SupportScreen::submit);
        });
    bar_ = frame.bar;
    paywall_ = frame.paywall;
}

SupportForm* SupportScreen::form() const {
    QWidget* content = paywall_->content();
    return content ? content->findChild<SupportForm*>() : nullptr;
}

void SupportScreen::close() {
    navigation::closeScreen(this);
}

void SupportScreen::submit() {
    SupportForm* shown = form();
    if (!shown || sending_ || !shown->validate())
        return;
    sending_ = true;
    submit_->setEnabled(false);
    shown->send(context_.backend)
        .then(
            this,
            [this, shown] {
                ui::MessageBar::show(this, shown->successMessage(), ui::MessageKind::Success);
                close();
            },
            [this](const RestError&) {
                // The failure log has the details; the form keeps everything typed for another try.
                sending_ = false;
                submit_->setEnabled(true);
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
