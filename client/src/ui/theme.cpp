#include "theme.h"

#include "icon.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace ui {
namespace {

const QString EmojiFamily = QStringLiteral("Noto Color Emoji");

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
    Icon::ensureLoaded();
    // Text may carry emoji ("📌", "📅", "🔎", "🏷️"); listing the colour emoji font after the text
    // family makes Qt take those glyphs from it instead of a monochrome fallback.
    QFont f = app.font();
    const QString base = f.family();
    f.setFamilies({base, EmojiFamily});
    f.setPixelSize(tokens::TextBody);
    app.setFont(f);
    QFont::insertSubstitution(base, EmojiFamily);
    app.setPalette(themePalette());
}

} // namespace ui
