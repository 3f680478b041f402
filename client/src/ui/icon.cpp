#include "ui/icon.h"

#include <QFontDatabase>
#include <QPainter>

namespace ui {

namespace {

const QString kFamily = QStringLiteral("Material Icons");

} // namespace

QString Icon::ensureLoaded() {
    static const QString family = [] {
        // Qt draws with an installed copy of the font even when the embedded one is registered as well,
        // so registering it then only costs time (the font's whole character map is read).
        if (QFontDatabase::hasFamily(kFamily))
            return kFamily;
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/lumiquill/ui/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qWarning("ui: the embedded icon font could not be loaded");
            return QString();
        }
        return families.first();
    }();
    return family;
}

QFont Icon::font(int pixelSize) {
    QFont f(ensureLoaded());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging); // never fall back to letters for an unknown name
    return f;
}

void Icon::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    painter.save();
    painter.setFont(Icon::font(qRound(qMin(rect.width(), rect.height()))));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap Icon::pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, size, size), name, color);
    return pm;
}

QIcon Icon::icon(const QString& name, const QColor& color, int size) {
    QIcon result;
    result.addPixmap(pixmap(name, size, color, 1.0));
    result.addPixmap(pixmap(name, size, color, 2.0));
    return result;
}

} // namespace ui
