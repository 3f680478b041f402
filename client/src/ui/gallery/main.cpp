#include "ui/gallery/gallery_window.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>

// Shows every widget of the kit in its states: `ui_gallery` (add -platform offscreen to smoke-test).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyTheme(app);
    GalleryWindow window;
    window.resize(1280, 800);
    window.show();
    window.activateWindow();
    // One field shows the focused look.
    if (auto* focused = window.findChild<ui::TextField*>(QStringLiteral("focusedField")))
        focused->setFocus();
    return app.exec();
}
