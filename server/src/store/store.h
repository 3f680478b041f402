#pragma once
// Persistent data of the API and its background jobs, one interface per area. Every operation on a
// user's records is scoped by the user id; the exceptions serve the background worker only (see
// JobStore) and confirmEmail. Implementations (SQLite, PostgreSQL) are safe to call from many threads
// at once and throw StoreError.

#include "store/account_store.h"
#include "store/highlight_store.h"
#include "store/import_store.h"
#include "store/job_store.h"
#include "store/review_store.h"
#include "store/store_error.h"
#include "store/summary_store.h"

namespace lumiquill::server {

class Store : public HighlightStore,
              public ImportStore,
              public SummaryStore,
              public JobStore,
              public AccountStore,
              public ReviewStore {
public:
    ~Store() override = default;

    // What a read waits for: a local file, which a thread serving many connections can afford as a
    // web server reads its static files, or a database server across the network, which it cannot.
    enum class ReadWait { LocalFile, Network };
    virtual ReadWait readWait() const { return ReadWait::Network; }
};

} // namespace lumiquill::server
