#pragma once

#include "identity/identity_client.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QStackedLayout;

// An identity scope around a piece of the interface. Every scope shares the process's one identity client
// (IdentityClient::instance(), started by the program), so a scope created after a sign-in or sign-out sees
// its result. While the client is still loading the scope shows a spinner on a dimmed backdrop instead of
// its child.
//
// Views inside ask their nearest scope with AppAuth::clientOf(this) and connect to the client's changed()
// to be rebuilt when the session changes.
class AppAuth : public QWidget {
    Q_OBJECT
public:
    explicit AppAuth(QWidget* child, QWidget* parent = nullptr);

    identity::IdentityClient* client() const { return client_; }
    QWidget* child() const { return child_; }

    // The client of the nearest scope around `widget`; the process's client when there is no scope
    // (a dialog built outside any scope), null when the program installed none.
    static identity::IdentityClient* clientOf(const QWidget* widget);
    // The session token of that client: the JWT of the active session's last active token, if any.
    static std::optional<QString> sessionTokenOf(const QWidget* widget);

private:
    void render();

    QPointer<identity::IdentityClient> client_;
    QWidget* child_;
    QWidget* loading_;
    QStackedLayout* layout_;
};
