// The test run's shared PostgreSQL cluster, as CTest's fixture starts and stops it:
//   lumiquill_test_postgres start|stop NOTE_FILE

#include "postgres_cluster.h"

#include <exception>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    using lumiquill::server::testing::PostgresCluster;
    const std::string_view command = argc == 3 ? argv[1] : "";
    try {
        if (command == "start") {
            PostgresCluster::startShared(argv[2]);
            return 0;
        }
        if (command == "stop") {
            PostgresCluster::stopShared(argv[2]);
            return 0;
        }
    } catch (const std::exception& error) {
        std::cerr << "lumiquill_test_postgres: " << error.what() << '\n';
        return 1;
    }
    std::cerr << "usage: lumiquill_test_postgres start|stop NOTE_FILE\n";
    return 2;
}
