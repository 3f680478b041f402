/*
 * Gives a host widget a one-cell grid in which the content and the button's own layout overlap, so
 * the button takes no room from the content.
 */
#include "ui/floating_action.h"

#include "ui/icon_button.h"
#include "ui/styles.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace ui {

IconButton* addFloatingAction(QWidget* host, QWidget* content, const QString& icon, const QString& label) {
    auto* button = new IconButton(icon, label, host);
    button->setButtonStyle(IconButtonStyle::floatingAction());
    button->setAccessibleName(label);

    // The button floats over the content's bottom right corner: both share the one cell.
    auto* corner = new QVBoxLayout;
    corner->setContentsMargins(0, 0, tokens::SpaceL, tokens::SpaceL);
    corner->addWidget(button, 0, Qt::AlignRight | Qt::AlignBottom);
    // This becomes the host's layout, so the host must come without one.
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(content, 0, 0, Qt::AlignHCenter);
    grid->addLayout(corner, 0, 0);
    // Adding the content can make it a child of the host after the button and so stack it on top;
    // raising the button puts it back in front.
    button->raise();
    return button;
}

} // namespace ui
