// The main window's first geometry stays inside the screen's available area, frame included.
#include "app/window_geometry.h"

#include <QTest>

class TestWindowGeometry : public QObject {
    Q_OBJECT
private slots:
    void fitsTheAvailableArea_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // With the frame the window takes 1296 x 840. Half the spare width plus the left frame
        // gives x = 312 + 8 = 320, and likewise y = 120 + 32 = 152.
        QTest::newRow("large screen: 1280 x 800, centred")
            << QRect(0, 0, 1920, 1080) << QRect(320, 152, 1280, 800);
        // The frame takes 16 px of width and 40 px of height, leaving 1264 x 728. The panel's 32
        // px and the title bar's 32 px give y = 64.
        QTest::newRow("1280 x 800 with a 32 px top panel")
            << QRect(0, 32, 1280, 768) << QRect(8, 64, 1264, 728);
        QTest::newRow("small screen") << QRect(0, 0, 1024, 600) << QRect(8, 32, 1008, 560);
        QTest::newRow("second screen to the right, panel at the left")
            << QRect(1960, 0, 1880, 1200) << QRect(2260, 212, 1280, 800);
    }

    void fitsTheAvailableArea() {
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QMargins frame(8, 32, 8, 8);
        const QRect geometry = initialMainWindowGeometry(available, frame);
        QCOMPARE(geometry, expected);
        // Touching the edges is allowed, as happens when the size is cut down.
        QVERIFY(available.contains(geometry.marginsAdded(frame)));
    }
};

QTEST_GUILESS_MAIN(TestWindowGeometry)
#include "tst_window_geometry.moc"
