#pragma once
// IdentityStore in its own SQLite database file (WAL). One connection behind a mutex: the stand-in's
// traffic is small and this keeps every statement's view consistent.

#include "identity/identity_store.h"

#include <filesystem>
#include <mutex>

struct sqlite3;

namespace lumiquill::server::identity {

class SqliteIdentityStore : public IdentityStore {
public:
    // Opens or creates the database; throws std::runtime_error when that fails.
    explicit SqliteIdentityStore(const std::filesystem::path& file);
    ~SqliteIdentityStore() override;
    SqliteIdentityStore(const SqliteIdentityStore&) = delete;
    SqliteIdentityStore& operator=(const SqliteIdentityStore&) = delete;

    bool insertUser(const UserRecord& user) override;
    void updateUser(const UserRecord& user) override;
    std::optional<UserRecord> userById(const std::string& id) override;
    std::optional<UserRecord> userByEmail(const std::string& email) override;
    void saveClient(const ClientRecord& client) override;
    std::optional<ClientRecord> clientById(const std::string& id) override;
    void saveSession(const SessionRecord& session) override;
    std::optional<SessionRecord> sessionById(const std::string& id) override;
    std::vector<SessionRecord> sessionsOfClient(const std::string& clientId) override;
    void saveSignIn(const SignInRecord& signIn) override;
    std::optional<SignInRecord> signInById(const std::string& id) override;
    void saveSignUp(const SignUpRecord& signUp) override;
    std::optional<SignUpRecord> signUpById(const std::string& id) override;
    void insertImage(const ImageRecord& image) override;
    void deleteImage(const std::string& id) override;
    std::optional<ImageRecord> imageById(const std::string& id) override;
    void deleteUser(const std::string& userId) override;
    void pruneClients(Millis before) override;

private:
    void createSchema();
    std::optional<UserRecord> userWhere(const char* column, const std::string& value);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

} // namespace lumiquill::server::identity
