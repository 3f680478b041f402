#include "ui/animation.h"
#include "ui/icon.h"
#include "ui/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

// The look's resources: icons come from the embedded ligature font, emoji render in colour.
class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    void iconNameDrawsOneGlyph_data() {
        QTest::addColumn<QString>("name");
        // Icons the screens name: tabs, card buttons, fields, menus, pickers, category tiles.
        for (const char* name :
             {"home",         "folder",        "smart_toy", "settings", "link",           "keyboard",
              "visibility",   "close",         "add",       "search",   "calendar_today", "arrow_back",
              "bug_report",   "feedback",      "add_box",   "logout",   "block",          "photo_camera",
              "chevron_left", "chevron_right", "work",      "memory",   "school",         "business",
              "event",        "schedule"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void iconNameDrawsOneGlyph() {
        QFETCH(QString, name);
        QVERIFY(!ui::Icon::ensureLoaded().isEmpty());
        QTextLayout layout(name, ui::Icon::font(24));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().glyphIndexes().size(), 1); // the ligature, not the letters of the name
    }

    void emojiRenderInColour_data() {
        QTest::addColumn<QString>("emoji");
        for (const char* e : {"📌", "📅", "🔎", "🏷️"})
            QTest::newRow(e) << QString::fromUtf8(e);
    }

    void emojiRenderInColour() {
        QFETCH(QString, emoji);
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(ui::textFont(ui::tokens::TextHeadline));
        p.setPen(Qt::black);
        p.drawText(image.rect(), Qt::AlignCenter, emoji);
        p.end();
        // Drawn with a black pen, a monochrome glyph has only greys; a colour one has hues.
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                coloured += image.pixelColor(x, y).hsvSaturation() > 40 ? 1 : 0;
        QVERIFY2(coloured > 10, "the emoji came out monochrome");
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
