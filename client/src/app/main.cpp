#include "app/app_main.h"

// Every window runs this: the main window, and each capture window, which receives its window
// arguments as the last start argument.
int main(int argc, char* argv[]) {
    return runLumiquill(argc, argv);
}
