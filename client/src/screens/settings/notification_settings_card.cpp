/*
 * Keeps the settings in members, with the address in its text field, and shows them through
 * render(). load() fetches the stored settings and apply() copies them, or the defaults, into that
 * state. A change by the user updates its member first and then calls send(), which builds the
 * request from the whole state. loading_ starts as true, so the fields and the review rows stay
 * hidden until the first apply(), and the owner has to call load() to get there.
 */
#include "screens/settings/notification_settings_card.h"

#include "screens/settings/notification_settings.h"
#include "ui/button.h"
#include "ui/message_bar.h"
#include "ui/spinner.h"
#include "ui/switch.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"
#include "ui/time_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace ns = notification_settings;

NotificationSettingsCard::NotificationSettingsCard(ScreenContext& context, SignedInUserSource user,
                                                   QWidget* parent)
    : ui::Card(parent)
    , context_(context)
    , user_(std::move(user))
    , picker_(&ui::TimePickerDialog::pick)
    , switch_(new ui::Switch(this))
    , spinner_(new ui::Spinner(this))
    , fields_(new QWidget(this))
    , email_(new ui::TextField(ui::TextField::Variant::Outlined, fields_))
    , note_(new ui::TextLabel(QString(), ui::TextRole::Secondary, fields_))
    , frequencyField_(ui::TextField::dropdown(ui::TextField::Variant::Borderless, {}, fields_))
    , timeButton_(new ui::Button(QString(), ui::ButtonKind::Text, fields_)) {
    settings_parts::makeBordered(this);
    setAccessibleName(tr("Notification Settings"));
    // Only a starting value for time_, the present local time; apply() replaces it with the stored
    // or default one.
    const QDateTime now = context_.clock.now().toLocal().toQDateTime();
    time_ = {now.time().hour(), now.time().minute()};

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargins());
    column->setSpacing(ui::tokens::SpaceM);
    auto* switchRow = new QHBoxLayout;
    auto* switchTitle = new ui::TextLabel(tr("Enable Notifications"), ui::TextRole::Body, this);
    switch_->setAccessibleName(tr("Enable Notifications"));
    switchRow->addWidget(switchTitle);
    switchRow->addStretch(1);
    switchRow->addWidget(switch_);
    column->addLayout(switchRow);
    column->addWidget(spinner_, 0, Qt::AlignCenter);

    email_->setLabel(tr("Notification Email"));
    email_->setValidateOnChange(true);
    // Only decides the error text under the field. Whether leaving the field sends anything is
    // decided separately in onEmailFocusChanged. emailError marks an acceptable address with an
    // empty string, which becomes nullopt here.
    email_->setValidator([](const QString& text) -> std::optional<QString> {
        const QString error = ns::emailError(text);
        return error.isEmpty() ? std::nullopt : std::optional<QString>(error);
    });
    note_->setWordWrap(true);
    note_->setText(tr("Check this inbox: summaries start once the address is confirmed."));

    auto* frequencyTitle = new ui::TextLabel(tr("Frequency: "), ui::TextRole::Body, fields_);
    // Each title stays on one line beside its value.
    frequencyTitle->setWordWrap(false);
    frequencyField_->setAccessibleLabel(tr("Frequency"));
    // Must run before the width is fixed below: that width comes from the combo box's size hint,
    // which depends on the entries.
    fillFrequencies();
    auto* timeTitle = new ui::TextLabel(tr("Notification Time:"), ui::TextRole::Body, fields_);
    timeTitle->setWordWrap(false);
    ui::ButtonStyle timeStyle = ui::ButtonStyle::defaults(ui::ButtonKind::Text);
    timeStyle.bold = true;
    timeButton_->setButtonStyle(timeStyle);
    timeButton_->setAccessibleName(tr("Notification Time"));

    auto* fieldColumn = new QVBoxLayout(fields_);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(ui::tokens::SpaceS);
    fieldColumn->addWidget(email_);
    fieldColumn->addWidget(note_);
    auto* choices = new QHBoxLayout;
    choices->setSpacing(ui::tokens::SpaceXS);
    // Each title and its value share one middle line, whatever the heights of the value's widgets.
    choices->addWidget(frequencyTitle, 0, Qt::AlignVCenter);
    frequencyField_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // As wide as its longest choice and its arrow: wider, the arrow would run under the time's title.
    frequencyField_->setFixedWidth(frequencyField_->comboBox()->sizeHint().width() + ui::tokens::SpaceS);
    choices->addWidget(frequencyField_, 0, Qt::AlignVCenter);
    choices->addStretch(1);
    choices->addWidget(timeTitle, 0, Qt::AlignVCenter);
    choices->addWidget(timeButton_, 0, Qt::AlignVCenter);
    fieldColumn->addLayout(choices);
    column->addWidget(fields_);
    // Creates reviewSection_, reviewSizeField_ and reviewSwitch_, which are null until then.
    // render() at the end of the constructor uses all three, so this has to come first.
    column->addWidget(buildReviewSection());

    connect(switch_, &QAbstractButton::clicked, this, &NotificationSettingsCard::onSwitchToggled);
    // activated fires only when the user picks an entry, so the setCurrentIndex calls in
    // fillFrequencies() and render() send nothing.
    connect(frequencyField_->comboBox(), &QComboBox::activated, this,
            &NotificationSettingsCard::onFrequencyChosen);
    connect(timeButton_, &QAbstractButton::clicked, this, &NotificationSettingsCard::pickTime);
    connect(email_, &ui::TextField::focusChanged, this, &NotificationSettingsCard::onEmailFocusChanged);
    render();
}

QComboBox* NotificationSettingsCard::frequencyBox() const {
    return frequencyField_->comboBox();
}

QWidget* NotificationSettingsCard::buildReviewSection() {
    reviewSection_ = new QWidget(this);
    auto* rows = new QVBoxLayout(reviewSection_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(ui::tokens::SpaceS);
    auto* sizeRow = new QHBoxLayout;
    auto* sizeTitle = new ui::TextLabel(tr("Daily Review size:"), ui::TextRole::Body, reviewSection_);
    sizeTitle->setWordWrap(false);
    QStringList sizes;
    // Both ends are included, and entry i stands for MinReviewSize + i. The handler below and
    // render() convert between index and size by this rule, so a change to the list must be made
    // in all three places.
    for (int size = NotificationConfig::MinReviewSize; size <= NotificationConfig::MaxReviewSize; ++size) {
        sizes << QString::number(size);
    }
    reviewSizeField_ = ui::TextField::dropdown(ui::TextField::Variant::Borderless, sizes, reviewSection_);
    reviewSizeField_->setAccessibleLabel(tr("Daily Review size"));
    reviewSizeField_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    reviewSizeField_->setFixedWidth(reviewSizeField_->comboBox()->sizeHint().width() + ui::tokens::SpaceS);
    sizeRow->addWidget(sizeTitle, 0, Qt::AlignVCenter);
    sizeRow->addWidget(reviewSizeField_, 0, Qt::AlignVCenter);
    sizeRow->addStretch(1);
    rows->addLayout(sizeRow);
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(new ui::TextLabel(tr("Review by e-mail"), ui::TextRole::Body, reviewSection_));
    mailRow->addStretch(1);
    reviewSwitch_ = new ui::Switch(reviewSection_);
    reviewSwitch_->setAccessibleName(tr("Review by e-mail"));
    mailRow->addWidget(reviewSwitch_);
    rows->addLayout(mailRow);

    connect(reviewSizeField_->comboBox(), &QComboBox::activated, this, [this](int index) {
        review_.size = NotificationConfig::MinReviewSize + index;
        send();
    });
    connect(reviewSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        review_.email = on;
        send();
    });
    return reviewSection_;
}

QComboBox* NotificationSettingsCard::reviewSizeBox() const {
    return reviewSizeField_->comboBox();
}

void NotificationSettingsCard::fillFrequencies() {
    QComboBox* box = frequencyField_->comboBox();
    // clear, addItem and setCurrentIndex would otherwise emit index changes while the list is only
    // half built.
    const QSignalBlocker quiet(box);
    box->clear();
    QStringList codes = ns::frequencyCodes();
    // A stored code outside the three known ones becomes a fourth entry at the end. This also
    // means that indexOf below always finds frequency_. The list is rebuilt on each apply(), so
    // the extra entry goes once a known code has been applied.
    if (!codes.contains(frequency_)) {
        codes << frequency_; // shown as stored, so the drop-down never claims another choice
    }
    for (const QString& code : codes) {
        // The code travels as item data beside the translated label; onFrequencyChosen reads it
        // back from there, whatever the language.
        box->addItem(ns::frequencyLabel(code), code);
    }
    box->setCurrentIndex(int(codes.indexOf(frequency_)));
}

void NotificationSettingsCard::load(bool defaultEnabled) {
    // render() shows the spinner only while enabled_ is true, so on the first load, with the
    // switch still off, the card shows just the switch row.
    loading_ = true;
    render();
    // A lambda, so the user and the clock are read when the answer arrives, not when the fetch
    // starts. Without a signed-in user the address is empty.
    auto fallback = [this, defaultEnabled] {
        const std::optional<SignedInUser> user = user_ ? user_() : std::nullopt;
        return ns::defaultConfig(user ? user->email : QString(), defaultEnabled, context_.clock.now());
    };
    load_.start(context_.backend.fetchNotificationConfig())
        .then(
            this,
            [this, fallback](const std::optional<NotificationConfig>& config) {
                apply(config ? *config : fallback());
            },
            [this, fallback](const RestError&) {
                // Already logged by the endpoint; the defaults stand in, silently.
                apply(fallback());
            });
}

// Replaces the whole state, including text typed into the address field, and ends the loading
// phase that load() or onSwitchToggled began.
void NotificationSettingsCard::apply(const NotificationConfig& config) {
    enabled_ = config.enabled;
    email_->setText(config.email);
    // Comes after setText, so no error is left standing beside a freshly loaded address, not even
    // an empty default one.
    email_->setErrorText(QString());
    frequency_ = config.frequency;
    time_ = ns::timeOfDay(config);
    emailConfirmed_ = config.emailConfirmed;
    review_ = {config.reviewSize, config.reviewEmail};
    // Needs the new frequency_ from above, both to select the entry and to add it if it is
    // unknown.
    fillFrequencies();
    loading_ = false;
    render();
}

void NotificationSettingsCard::onSwitchToggled(bool on) {
    // Switching off needs no fetch afterwards: the fields disappear at once and the update is sent
    // with the other values unchanged.
    if (!on) {
        enabled_ = false;
        render();
        send();
        return;
    }
    // loading_ stays true through the update and the fetch after it, until apply() clears it.
    // load(true) keeps the switch on if that fetch fails or finds no stored settings.
    enabled_ = true;
    loading_ = true;
    load_.clear(); // a fetch still under way must not end the spinner before this update is done
    render();
    // The fetch follows the update, whatever its outcome, so it reads what was just stored.
    send().then(
        this, [this] { load(true); }, [this](const RestError&) { load(true); });
}

void NotificationSettingsCard::onFrequencyChosen(int index) {
    const QString code = frequencyField_->comboBox()->itemData(index).toString();
    // An index without item data gives an empty string; sending it would overwrite the stored
    // frequency with nothing.
    if (code.isEmpty()) {
        return;
    }
    frequency_ = code;
    send();
}

void NotificationSettingsCard::pickTime() {
    const std::optional<QTime> picked = picker_(this, QTime(time_.hour, time_.minute));
    // Closing the picker without a choice, or picking the same hour and minute, sends nothing.
    // Seconds are not compared, as TimeOfDay is filled with hours and minutes only.
    if (!picked || (picked->hour() == time_.hour && picked->minute() == time_.minute)) {
        return;
    }
    time_ = {picked->hour(), picked->minute()};
    render();
    send();
}

void NotificationSettingsCard::onEmailFocusChanged(bool focused) {
    // The signal comes for both directions; only losing the focus counts as finishing the edit.
    if (focused) {
        return;
    }
    // Checked on leaving the field only; a switch, frequency or time change sends the text as it is.
    if (ns::isValidEmail(email_->text())) {
        send();
    }
}

// Reads the state at the moment of the call, so callers must set their member before calling.
// Changes made while a request is under way are not added to it; they go out in a send of their
// own. Callers may ignore the returned Pending, as most do, since the messages are shown here in
// either case.
Pending<void> NotificationSettingsCard::send() {
    const Json body =
        ns::requestBody(email_->text(), frequency_, time_, enabled_, review_, context_.clock.now());
    Pending<void> update = context_.backend.updateNotificationConfig(body);
    // A second Pending carries the outcome on to the caller; the message is this card's own.
    Pending<void> outcome;
    update.then(
        this,
        [this, outcome] {
            ui::MessageBar::show(this, tr("Notification settings saved successfully."),
                                 ui::MessageKind::Success);
            outcome.resolve({});
        },
        [this, outcome](const RestError& error) {
            ui::MessageBar::show(this, tr("Failed to save notification settings. Please try again."),
                                 ui::MessageKind::Error);
            outcome.reject(error);
        });
    return outcome;
}

void NotificationSettingsCard::render() {
    switch_->setChecked(enabled_); // its clicks, not its state changes, send updates
    // With the switch on, exactly one of spinner and fields is visible; with it off, neither is.
    // The review rows further down depend on loading_ alone.
    spinner_->setVisible(enabled_ && loading_);
    fields_->setVisible(enabled_ && !loading_);
    // True only when the optional holds false. While it is empty, the confirmation state is
    // unknown and the note stays hidden; writing !emailConfirmed_ would show it in that case too.
    note_->setVisible(emailConfirmed_ == false);
    timeButton_->setText(ns::shortTime(time_));
    reviewSection_->setVisible(!loading_);
    const QSignalBlocker quiet(reviewSizeField_->comboBox());
    // The reverse of the handler's sum: were the minimum 5, a size of 8 would select index 3.
    reviewSizeField_->comboBox()->setCurrentIndex(review_.size - NotificationConfig::MinReviewSize);
    reviewSwitch_->setChecked(review_.email);
}
