#pragma once
// Persistence of the stand-in's users, clients, sessions, sign-in and sign-up attempts and images.
// Implementations are safe to call from several threads.

#include "identity/records.h"

#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server::identity {

class IdentityStore {
public:
    virtual ~IdentityStore() = default;

    // false when the e-mail address is taken.
    virtual bool insertUser(const UserRecord& user) = 0;
    virtual void updateUser(const UserRecord& user) = 0;
    virtual std::optional<UserRecord> userById(const std::string& id) = 0;
    virtual std::optional<UserRecord> userByEmail(const std::string& email) = 0;

    // The save* calls insert or replace by id.
    virtual void saveClient(const ClientRecord& client) = 0;
    virtual std::optional<ClientRecord> clientById(const std::string& id) = 0;

    virtual void saveSession(const SessionRecord& session) = 0;
    virtual std::optional<SessionRecord> sessionById(const std::string& id) = 0;
    // Every session of the client, oldest first.
    virtual std::vector<SessionRecord> sessionsOfClient(const std::string& clientId) = 0;

    virtual void saveSignIn(const SignInRecord& signIn) = 0;
    virtual std::optional<SignInRecord> signInById(const std::string& id) = 0;
    virtual void saveSignUp(const SignUpRecord& signUp) = 0;
    virtual std::optional<SignUpRecord> signUpById(const std::string& id) = 0;

    virtual void insertImage(const ImageRecord& image) = 0;
    virtual void deleteImage(const std::string& id) = 0;
    virtual std::optional<ImageRecord> imageById(const std::string& id) = 0;

    // Removes the user with their sessions, sign-ins, sign-ups and images, and every client that held
    // only this user's sessions; atomic.
    virtual void deleteUser(const std::string& userId) = 0;
    // Removes clients untouched since `before` that never held a session, with their sign-ins and
    // sign-ups: anyone may create clients, so those left behind must not pile up.
    virtual void pruneClients(Millis before) = 0;
};

} // namespace lumiquill::server::identity
