/*
 * Keeps one page under the tab's app bar and swaps it when the identity changes.
 */
#include "screens/settings/settings_screen.h"

#include "identity/identity.h"
#include "screens/settings/account_card.h"
#include "screens/settings/settings_page.h"

#include <QVBoxLayout>

SettingsScreen::SettingsScreen(ScreenContext& context, QWidget* parent)
    : TabScreen(context, QStringLiteral("SettingsScreen"), parent)
    , context_(context) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    connect(&context_.identity, &identity::Identity::changed, this, &SettingsScreen::render);
    render();
}

void SettingsScreen::render() {
    const identity::User* user = context_.identity.user();
    const bool signedIn = context_.identity.isSignedIn() && user;
    // The same user again, for example after an e-mail change, refreshes the account card only; a
    // different id falls through and gets a new page.
    if (signedIn && signedIn_ && user->id == userId_) {
        signedIn_->accountCard()->refreshUser();
        return;
    }
    if (!signedIn && offline_)
        return;
    // At most one of the two exists and deleting null does nothing; the QPointers clear
    // themselves, so the tests above stay right at the next change.
    delete signedIn_;
    delete offline_;
    QWidget* page = nullptr;
    if (signedIn) {
        userId_ = user->id;
        signedIn_ = new SettingsPage(context_, body());
        page = signedIn_;
    } else {
        userId_.clear();
        offline_ = new OfflineSettingsPage(context_, body());
        page = offline_;
    }
    body()->layout()->addWidget(page);
    if (isVisible())
        page->show();
}
