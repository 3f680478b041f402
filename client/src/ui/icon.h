#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace ui {

// Material icons, drawn from the icon font embedded in the kit's resources. The font uses ligatures:
// painting the icon's name ("link", "keyboard", "arrow_back") with that font draws the symbol.
class Icon {
public:
    // Makes the icon font available once: the installed Material Icons when there is one, the embedded
    // copy otherwise. Returns its family name (empty if it could not be loaded). Every other member calls
    // it, so the font is only looked at once the first icon is drawn.
    static QString ensureLoaded();

    static QFont font(int pixelSize);
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
    static QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString& name, const QColor& color, int size = 24);
};

} // namespace ui
