#include "store/pg_shared_value.h"

#include "store/pg_connection.h"

namespace lumiquill::server {

std::string loadOrCreateSharedValue(const std::string& databaseUrl, const std::string& name,
                                    const std::function<std::string()>& create) {
    pg::Connection db(databaseUrl);
    pg::Transaction tx(db);
    // One lock for every instance, held to the end of the transaction: of two instances starting
    // together, the second waits and then finds the first one's value.
    db.exec("SELECT pg_advisory_xact_lock(hashtext('lumiquill.shared_values'))");
    db.exec("CREATE TABLE IF NOT EXISTS shared_values (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    auto found = db.run("SELECT value FROM shared_values WHERE name = $1", {name});
    if (found.rows() == 1) {
        std::string value = found.text(0, 0);
        tx.commit();
        return value;
    }
    std::string value = create();
    db.run("INSERT INTO shared_values (name, value) VALUES ($1, $2)", {name, value});
    tx.commit();
    return value;
}

} // namespace lumiquill::server
