// The flow layout wraps its items onto as many rows as the width needs, and its parents make room.
#include "ui/chip.h"
#include "ui/flow_layout.h"
#include "ui/theme.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

// Builds six chips at several widths and counts the rows they end up on.
class TestFlowLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::applyTheme(*qApp); }

    void wrapsAndEveryItemStaysInside_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        QTest::newRow("wide: one row") << 2000 << 1;
        // The 3 depends on how wide the theme's font draws these labels, so changing a label or
        // the font can change it.
        QTest::newRow("narrow: several rows") << 260 << 3;
        // No two chips fit side by side, so six chips make six rows.
        QTest::newRow("narrower than one item") << 40 << 6;
    }

    void wrapsAndEveryItemStaysInside() {
        QFETCH(int, width);
        QFETCH(int, rows);
        // As on a screen: the wrapping row inside a column inside a scroll area.
        QScrollArea scroll;
        // Lets the page follow the scroll area's width, which is what forces the chips to wrap.
        scroll.setWidgetResizable(true);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* chips = new QWidget;
        auto* flow = new ui::FlowLayout(chips, 8, 4);
        QList<ui::Chip*> items;
        for (const char* label : {"Strategy & Planning", "Productivity", "Deep Work", "Learning & Education",
                                  "Technology", "Leadership"}) {
            items << new ui::Chip(QString::fromLatin1(label));
            flow->addWidget(items.last());
        }
        column->addWidget(chips);
        column->addStretch();
        scroll.setWidget(page);
        // The extra 40 pixels leave room for the frame and margins around the chips.
        scroll.resize(width + 40, 600);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        // The height follows from the width, so the layout may need several rounds of events to
        // settle.
        QTRY_VERIFY(std::all_of(items.begin(), items.end(),
                                [&](ui::Chip* chip) { return chips->rect().contains(chip->geometry()); }));
        // Chips in one row share their y, so the number of different values is the number of rows.
        QSet<int> tops;
        for (ui::Chip* chip : items)
            tops.insert(chip->y());
        QCOMPARE(int(tops.size()), rows);
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_flow_layout.moc"
