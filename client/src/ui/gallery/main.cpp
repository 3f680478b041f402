#include "ui/gallery/gallery_window.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>

// Shows every widget of the kit in its states: `ui_gallery` (add -platform offscreen to smoke-test).
// `--focus-ring` opens with the keyboard focus on a button, to show the focus ring.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyTheme(app);
    GalleryWindow window;
    window.resize(1280, 800);
    window.show();
    window.activateWindow();
    // One field shows the focused look, or one button the focus ring.
    const bool ring = app.arguments().contains(QStringLiteral("--focus-ring"));
    if (auto* focused = window.findChild<QWidget*>(ring ? QStringLiteral("focusRingExample")
                                                        : QStringLiteral("focusedField")))
        focused->setFocus(Qt::TabFocusReason);
    return app.exec();
}
