#include "app/main_window_context.h"

#include "app/sign_out.h"
#include "app/tab_frame.h"
#include "identity/identity_client.h"
#include "platform/xcb_key_unshifter.h"
#include "platform/xdg_autostart.h"
#include "service/highlight_rest_service.h"
#include "service/notification_rest_service.h"
#include "service/summary_rest_service.h"
#include "service/support_rest_service.h"
#include "service/usage_limits_rest_service.h"

#include <QCoreApplication>

MainWindowContext::MainWindowContext(identity::IdentityClient& identity, Backend::Services services)
    : identity_(identity)
    , backend_(services, *this)
    , keys_(createKeyUnshifter())
    , loginStartup_(std::make_unique<XdgAutostart>(XdgAutostart::defaultEntryPath(),
                                                   QCoreApplication::applicationFilePath()))
    , context_{backend_, identity_, clock_, AppEvents::global(), *this, *keys_, *loginStartup_} {}

QWidget* MainWindowContext::createMainLayout() {
    return new Layout(context_);
}

void MainWindowContext::signOut(QWidget* from, SignOutDone done) {
    ::signOut(from, &identity_, std::move(done));
}

std::optional<QString> MainWindowContext::sessionToken() const {
    return identity_.lastActiveToken();
}

Backend::Services MainWindowContext::restServices() {
    return {highlightRestService(), summaryRestService(), notificationRestService(), usageLimitsRestService(),
            supportRestService()};
}
