// The stand-in's store on its own: what deleting a user and pruning clients remove, and keep.
#include "fapi_harness.h"
#include "identity/sqlite_identity_store.h"

#include <gtest/gtest.h>

namespace lumiquill::server::testing {
namespace {

using namespace identity;

// Runs the SQLite store directly, with no service or routes around it, on a new database file for
// each test. The helpers write client and session rows with fixed filler fields, so a test states
// just the ids, the owner and the update time that matter to it. Each test fills the store, makes
// one deleting call and then looks rows up by id.
class IdentityStoreTest : public ::testing::Test {
protected:
    // Declared before the store, so the directory exists when the database opens and outlives it
    // on destruction.
    TempDir dir;
    SqliteIdentityStore store{dir.path() / "identity.sqlite3"};

    void client(const std::string& id, Millis updatedAt) {
        store.saveClient({id, "r", "", "", "", "", 0, updatedAt});
    }
    void session(const std::string& id, const std::string& clientId, const std::string& userId) {
        store.saveSession({id, clientId, userId, "active", 0, 0, 0, 1'000'000});
    }
};

TEST_F(IdentityStoreTest, DeletingAUserRemovesItsSessionsImagesAndOwnClients) {
    store.insertUser({"user_a", "e1", "a@x.com", "h", "", "", "img_a", 0, 0, 0});
    store.insertUser({"user_b", "e2", "b@x.com", "h", "", "", "", 0, 0, 0});
    store.insertImage({"img_a", "user_a", "image/png", "png", 0});
    client("only_a", 5);
    client("shared", 5);
    session("sa1", "only_a", "user_a");
    session("sa2", "shared", "user_a");
    session("sb", "shared", "user_b");

    store.deleteUser("user_a");
    EXPECT_FALSE(store.userById("user_a"));
    EXPECT_FALSE(store.imageById("img_a"));
    EXPECT_FALSE(store.sessionById("sa1"));
    EXPECT_FALSE(store.sessionById("sa2"));
    EXPECT_FALSE(store.clientById("only_a"));
    EXPECT_TRUE(store.clientById("shared")) << "it still holds another user's session";
    EXPECT_TRUE(store.sessionById("sb"));
    EXPECT_TRUE(store.userById("user_b"));
}

TEST_F(IdentityStoreTest, PruningRemovesOnlyOldClientsThatNeverHeldASession) {
    client("old_unused", 100);
    client("old_signed_in", 100);
    client("recent", 2'000);
    session("s", "old_signed_in", "user_a");
    // The cutoff lies between 100 and 2'000: age alone would take both old clients, so the session
    // is what saves old_signed_in.
    store.pruneClients(1'000);
    EXPECT_FALSE(store.clientById("old_unused"));
    EXPECT_TRUE(store.clientById("old_signed_in"));
    EXPECT_TRUE(store.clientById("recent"));
}

} // namespace
} // namespace lumiquill::server::testing
