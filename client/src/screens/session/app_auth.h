#pragma once

#include "identity/identity_client.h"
#include "screens/screen_context.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QStackedLayout;

// An identity scope around a piece of the interface. Every scope shares the program's one identity client
// (the context's), so a scope created after a sign-in or sign-out sees its result. While the client is
// still loading the scope shows a spinner on a dimmed backdrop instead of its child.
class AppAuth : public QWidget {
    Q_OBJECT
public:
    AppAuth(ScreenContext& context, QWidget* child, QWidget* parent = nullptr);

    identity::IdentityClient* client() const { return client_; }
    QWidget* child() const { return child_; }

private:
    void render();

    QPointer<identity::IdentityClient> client_;
    QWidget* child_;
    QWidget* loading_;
    QStackedLayout* layout_;
};
