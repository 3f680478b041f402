#pragma once

namespace lumiquill::server::pg {

class Connection;

// Brings the database schema up to date and returns its version. Safe when several servers start
// against the same database at once. Throws StoreError.
int migrate(Connection& connection);

} // namespace lumiquill::server::pg
