#include "theme.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyTheme(app);
    return 0;
}
