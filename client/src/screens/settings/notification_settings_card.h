#pragma once

#include "core/entities.h"
#include "core/helper_date.h"
#include "screens/screen_context.h"
#include "screens/settings/notification_settings.h"
#include "screens/settings/settings_parts.h"
#include "service/latest.h"
#include "ui/card.h"

#include <QTime>
#include <functional>
#include <optional>

class QComboBox;
namespace ui {
class Button;
class Spinner;
class Switch;
class TextField;
class TextLabel;
} // namespace ui

// The "Notification Settings" card: whether summary e-mails are sent, to which address, how often and at
// what local time of day, and beside them the daily review's size and "Review by e-mail" (shown whether
// or not summaries are mailed: the review is in the program either way). Every change is sent at once
// with all fields (no save button): the switch, a frequency, a picked time that differs, leaving the
// address field when it holds a valid address, a review size and the review's switch.
// Switching on shows a spinner until the update and the fetch after it are done. Sends say how they went
// in the message bar; a failed one keeps what the user chose. load() fetches the stored settings, falling
// back silently to the user's address, daily and 21:00 UTC.
class NotificationSettingsCard : public ui::Card {
    Q_OBJECT
public:
    using TimePicker = std::function<std::optional<QTime>(QWidget* parent, const QTime& initial)>;

    NotificationSettingsCard(ScreenContext& context, SignedInUserSource user, QWidget* parent = nullptr);

    // Fetches the stored settings; `defaultEnabled` is the switch when there are none.
    void load(bool defaultEnabled = false);
    // Test seam: answers the time picker instead of the dialog.
    void setTimePicker(TimePicker picker) { picker_ = std::move(picker); }

    bool isLoading() const { return loading_; }
    bool isEnabled() const { return enabled_; }
    QString frequency() const { return frequency_; }
    TimeOfDay notificationTime() const { return time_; }
    ui::Switch* enableSwitch() const { return switch_; }
    ui::TextField* emailField() const { return email_; }
    QComboBox* frequencyBox() const;
    ui::Button* timeButton() const { return timeButton_; }
    ui::TextLabel* confirmationNote() const { return note_; }
    QComboBox* reviewSizeBox() const;
    ui::Switch* reviewEmailSwitch() const { return reviewSwitch_; }
    int reviewSize() const { return review_.size; }

private:
    void apply(const NotificationConfig& config);
    void onSwitchToggled(bool on);
    void onFrequencyChosen(int index);
    void pickTime();
    void onEmailFocusChanged(bool focused);
    Pending<void> send();
    void render();
    void fillFrequencies();
    QWidget* buildReviewSection();

    ScreenContext& context_;
    SignedInUserSource user_;
    TimePicker picker_;
    bool loading_ = true;
    bool enabled_ = false;
    QString frequency_ = QStringLiteral("DAILY");
    TimeOfDay time_;
    std::optional<bool> emailConfirmed_;
    notification_settings::ReviewChoice review_;
    Latest<std::optional<NotificationConfig>> load_;

    ui::Switch* switch_;
    ui::Spinner* spinner_;
    QWidget* fields_;
    ui::TextField* email_;
    ui::TextLabel* note_;
    ui::TextField* frequencyField_;
    ui::Button* timeButton_;
    QWidget* reviewSection_ = nullptr;
    ui::TextField* reviewSizeField_ = nullptr;
    ui::Switch* reviewSwitch_ = nullptr;
};
