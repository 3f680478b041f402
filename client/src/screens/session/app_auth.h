#pragma once

#include "identity/identity.h"
#include "screens/screen_context.h"

#include <QPointer>
#include <QWidget>

namespace ui {
class StateView;
}

// An identity scope around a piece of the interface. Every scope shares the program's one identity client
// (the context's), so a scope created after a sign-in or sign-out sees its result. While the client is
// still loading the scope shows a spinner instead of its child; when the identity service could not be
// reached it says so, with the service's address and "Retry", instead of an endless spinner or a
// signed-out screen that cannot sign in.
class AppAuth : public QWidget {
    Q_OBJECT
public:
    AppAuth(ScreenContext& context, QWidget* child, QWidget* parent = nullptr);

    identity::Identity* client() const { return client_; }
    QWidget* child() const { return child_; }
    ui::StateView* stateView() const { return view_; }

private:
    void render();

    QPointer<identity::Identity> client_;
    QWidget* child_;
    ui::StateView* view_;
};
