// The test program's one cluster, held by a gtest environment so that one of its own is stopped when the
// tests end, failed ones included. Kept apart from the cluster itself so that programs without gtest can
// start a cluster of their own.

#include "postgres_cluster.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace lumiquill::server::testing {
namespace {

class SharedClusterEnvironment : public ::testing::Environment {
public:
    PostgresCluster& cluster() {
        if (!cluster_) {
            const char* note = std::getenv("LUMIQUILL_TEST_POSTGRES");
            cluster_ = note && *note ? PostgresCluster::attach(note) : std::make_unique<PostgresCluster>();
        }
        return *cluster_;
    }
    void TearDown() override { cluster_.reset(); }

private:
    std::unique_ptr<PostgresCluster> cluster_;
};

SharedClusterEnvironment* const sharedEnvironment = [] {
    auto* environment = new SharedClusterEnvironment;
    ::testing::AddGlobalTestEnvironment(environment); // takes ownership
    return environment;
}();

} // namespace

PostgresCluster& sharedPostgresCluster() {
    return sharedEnvironment->cluster();
}

} // namespace lumiquill::server::testing
