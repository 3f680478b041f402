#include "ui/theme.h"

#include "ui/accessibility.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>

namespace ui {
namespace {

QPalette themePalette() {
    QPalette p;
    p.setColor(QPalette::Window, color(tokens::Background));
    p.setColor(QPalette::WindowText, color(tokens::OnSurface));
    p.setColor(QPalette::Base, color(tokens::Surface));
    p.setColor(QPalette::AlternateBase, color(tokens::SurfaceVariant));
    p.setColor(QPalette::Text, color(tokens::OnSurface));
    p.setColor(QPalette::PlaceholderText, color(tokens::SecondaryText));
    p.setColor(QPalette::Button, color(tokens::Surface));
    p.setColor(QPalette::ButtonText, color(tokens::OnSurface));
    p.setColor(QPalette::Highlight, color(tokens::Primary));
    p.setColor(QPalette::HighlightedText, color(tokens::OnPrimary));
    p.setColor(QPalette::ToolTipBase, color(tokens::Primary));
    p.setColor(QPalette::ToolTipText, color(tokens::OnPrimary));
    p.setColor(QPalette::Link, color(tokens::Primary));
    p.setColor(QPalette::Mid, color(tokens::Outline));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        QColor dim = color(tokens::OnSurface);
        dim.setAlphaF(tokens::DisabledOpacity);
        p.setColor(QPalette::Disabled, role, dim);
    }
    return p;
}

} // namespace

QColor mix(const QColor& from, const QColor& to, qreal t) {
    t = qBound(0.0, t, 1.0);
    auto blend = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                            blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

QFont textFont(int pixelSize, bool bold) {
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

void applyTheme(QApplication& app) {
    // Text may carry emoji ("📌", "📅", "🔎", "🏷️"): the colour emoji font follows the text font
    // in the families list, so those glyphs never come from a monochrome fallback. The text family is named
    // as resolved ("DejaVu Sans", not the alias "Sans Serif"): with the alias first Qt takes even the space
    // from the emoji font and words drift apart.
    QFont f = app.font();
    f.setPixelSize(tokens::TextBody);
    f.setFamilies({QFontInfo(f).family(), QStringLiteral("Noto Color Emoji")});
    app.setFont(f);
    app.setPalette(themePalette());
    installAccessibleFactory();
}

} // namespace ui
