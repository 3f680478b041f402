/*
 * Switches one state view between a spinner, an error and the wrapped child, following the
 * identity client. The constructor connects render() to the client's changed signal and also calls
 * it once, so the view is right before the first signal.
 */
#include "screens/session/app_auth.h"

#include "identity/identity.h"
#include "ui/state_view.h"

#include <QVBoxLayout>

AppAuth::AppAuth(ScreenContext& context, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , client_(&context.identity)
    , child_(child)
    , view_(new ui::StateView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setContent(child_);
    connect(view_, &ui::StateView::retryRequested, this, [this] {
        if (client_)
            client_->start();
    });
    if (client_)
        connect(client_, &identity::Identity::changed, this, &AppAuth::render);
    render();
}

void AppAuth::render() {
    // Readiness comes first, so a client that is not ready shows the spinner whatever
    // isUnreachable() says.
    if (client_ && !client_->isReady()) {
        view_->showLoading();
    } else if (client_ && client_->isUnreachable()) {
        view_->showError(tr("Cannot reach the Lumiquill server at %1. Check that it is running and that "
                            "this computer is online.")
                             .arg(client_->serviceUrl().toDisplayString()));
    } else if (child_) {
        view_->showContent();
    } else {
        view_->showLoading();
    }
}
