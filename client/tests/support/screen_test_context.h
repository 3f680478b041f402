#pragma once

#include "app/main_window_context.h"
#include "identity/identity_client.h"

#include <memory>

// The main window's ScreenContext for widget tests that link the app library: the real shell (main
// layout, sign-out with restart) around the test's identity client, or around a client that is signed
// out for good (an unusable publishable key) when the test has none.
class ScreenTestContext {
public:
    ScreenTestContext()
        : own_(signedOutClient())
        , main_(std::make_unique<MainWindowContext>(*own_, MainWindowContext::restServices())) {}
    explicit ScreenTestContext(identity::IdentityClient& client)
        : main_(std::make_unique<MainWindowContext>(client, MainWindowContext::restServices())) {}

    ScreenContext& context() { return main_->context(); }
    operator ScreenContext&() { return context(); }

private:
    static std::unique_ptr<identity::IdentityClient> signedOutClient() {
        auto client = std::make_unique<identity::IdentityClient>(QStringLiteral("invalid"), nullptr);
        client->start();
        return client;
    }

    std::unique_ptr<identity::IdentityClient> own_;
    std::unique_ptr<MainWindowContext> main_;
};
