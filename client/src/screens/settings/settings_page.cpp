/*
 * Assembles the settings screen from titled cards in one centred column, plus a reduced page that
 * holds only the app information. Building and fetching are kept apart: SettingsPage creates its
 * cards first, then loads the notification settings and usage limits once after it is first shown.
 * Later, a refreshWidget event with this page's key reloads the usage limits alone.
 */
#include "screens/settings/settings_page.h"

#include "screens/settings/account_card.h"
#include "screens/settings/app_info_card.h"
#include "screens/settings/notes_folder_card.h"
#include "screens/settings/notification_settings_card.h"
#include "screens/settings/quick_capture_shortcut_section.h"
#include "screens/settings/settings_parts.h"
#include "screens/settings/usage_limits_card.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

// Compared with the key of each refreshWidget event; events with other keys are ignored.
const QString kScreenKey = QStringLiteral("SettingsScreen");

QVBoxLayout* pageColumn(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, ui::tokens::SpaceL, 0, ui::tokens::SpaceL);
    column->setSpacing(ui::tokens::SpaceS);
    return column;
}

} // namespace

SettingsPage::SettingsPage(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , column_(new QWidget) {
    const SignedInUserSource user = signedInUserOf(context);
    account_ = new AccountCard(context, user, column_);
    notifications_ = new NotificationSettingsCard(context, user, column_);
    notesFolder_ = new NotesFolderCard(context, column_);
    shortcut_ = new QuickCaptureShortcutSection(context, &context.loginStartup, column_);
    usage_ = new UsageLimitsCard(context, column_);
    appInfo_ = new AppInfoCard(context, AppInfoCard::Rows::LegalAndSupport, column_);

    QVBoxLayout* column = pageColumn(column_);
    // The order here is the order on the page and also in titles_, so a new section goes where it
    // should appear.
    const QList<QPair<QString, QWidget*>> sections{
        {tr("Account & Profile"), account_}, {tr("Notification Settings"), notifications_},
        {tr("Notes Folder"), notesFolder_},  {tr("Quick Capture Shortcut"), shortcut_},
        {tr("Usage Limits"), usage_},        {tr("App Info & Support"), appInfo_},
    };
    for (const auto& [title, content] : sections) {
        // titles_ is empty only on the first pass, so each section but the first gets extra space
        // above it. The check has to come before the title is added.
        if (!titles_.isEmpty())
            column->addSpacing(ui::tokens::SpaceM);
        titles_ << settings_parts::sectionTitle(title, column_);
        column->addWidget(titles_.last());
        column->addWidget(content);
    }
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    column->addStretch(1);
    settings_parts::placeCentred(this, column_);

    streamSubscriptions_.push_back(context.events.refreshWidget.subscribe([this](const QString& key) {
        if (key == kScreenKey)
            usage_->reload();
    }));
}

// Qt sends this event each time the page is shown again; the flag limits the loading to the first
// time.
void SettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (firstFrameSeen_)
        return;
    firstFrameSeen_ = true;
    // A zero timer runs once control is back in the event loop, so the requests don't hold up the
    // showing itself. With this as its context, the call is dropped if the page is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // With nothing stored, or after a failed fetch, the switch is shown as off.
        notifications_->load(false);
        usage_->reload();
    });
}

// Shares the column layout and title style with SettingsPage, but itself subscribes to no events
// and starts no loading.
OfflineSettingsPage::OfflineSettingsPage(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , appInfo_(nullptr) {
    auto* page = new QWidget;
    QVBoxLayout* column = pageColumn(page);
    titles_ << settings_parts::sectionTitle(tr("App Info & Support"), page);
    // LegalOnly asks for a smaller set of rows than the LegalAndSupport used on the full page.
    appInfo_ = new AppInfoCard(context, AppInfoCard::Rows::LegalOnly, page);
    column->addWidget(titles_.last());
    column->addWidget(appInfo_);
    column->addStretch(1);
    settings_parts::placeCentred(this, page);
}
