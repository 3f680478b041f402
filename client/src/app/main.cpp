#include "app/app_main.h"

// Every window runs this: the main window, and each capture window, which is started with window
// arguments of type "child" and receives the text of its capture from the main window over its stdin.
int main(int argc, char* argv[]) {
    return runLumiquill(argc, argv);
}
