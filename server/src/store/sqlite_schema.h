#pragma once
// Schema migrations of the SQLite store.

namespace lumiquill::server::sqlite {

class Connection;

// Applies every migration newer than the recorded version, each in its own transaction, and returns
// the resulting version.
int migrate(Connection& connection);

} // namespace lumiquill::server::sqlite
