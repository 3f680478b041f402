// lumiquill-server: the backend service of the Lumiquill desktop program.

#include "app/config.h"
#include "app/server_app.h"

#include <iostream>

// Reads the configuration and runs the server, whose result becomes the exit code. Help is checked
// first and exits with 0; a configuration error goes to stderr and exits with 2.
int main(int argc, char** argv) {
    using namespace lumiquill::server;
    const ConfigParse parsed = parseConfig({argv + 1, argv + argc}, processEnvironment());
    if (parsed.helpRequested) {
        std::cout << helpText();
        return 0;
    }
    if (!parsed.config) {
        std::cerr << "lumiquill-server: " << parsed.error << "\n\n" << helpText();
        return 2;
    }
    return runServer(*parsed.config);
}
