#pragma once

#include "core/channel.h"
#include "screens/screen_context.h"

#include <QWidget>
#include <vector>

class AccountCard;
class AppInfoCard;
class NotesFolderCard;
class NotificationSettingsCard;
class QuickCaptureShortcutSection;
class UsageLimitsCard;
namespace ui {
class TextLabel;
}

// The Settings tab for a signed-in user: five titled sections (account, notifications, the capture
// shortcut, usage limits, app info and support), centred between 316 and 576 wide and scrolling. After
// its first frame it fetches the notification settings and the usage; selecting the Settings tab again
// reloads the usage only.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(ScreenContext& context, QWidget* parent = nullptr);

    AccountCard* accountCard() const { return account_; }
    NotificationSettingsCard* notificationCard() const { return notifications_; }
    NotesFolderCard* notesFolderCard() const { return notesFolder_; }
    QuickCaptureShortcutSection* shortcutSection() const { return shortcut_; }
    UsageLimitsCard* usageCard() const { return usage_; }
    AppInfoCard* appInfoCard() const { return appInfo_; }
    QList<ui::TextLabel*> sectionTitles() const { return titles_; }
    QWidget* column() const { return column_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AccountCard* account_;
    NotificationSettingsCard* notifications_;
    NotesFolderCard* notesFolder_;
    QuickCaptureShortcutSection* shortcut_;
    UsageLimitsCard* usage_;
    AppInfoCard* appInfo_;
    QList<ui::TextLabel*> titles_;
    QWidget* column_;
    std::vector<Subscription> streamSubscriptions_;
    bool firstFrameSeen_ = false;
};

// The Settings tab without a signed-in user: only the "App Info & Support" section with the two legal
// texts.
class OfflineSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit OfflineSettingsPage(ScreenContext& context, QWidget* parent = nullptr);

    AppInfoCard* appInfoCard() const { return appInfo_; }
    QList<ui::TextLabel*> sectionTitles() const { return titles_; }

private:
    AppInfoCard* appInfo_;
    QList<ui::TextLabel*> titles_;
};
