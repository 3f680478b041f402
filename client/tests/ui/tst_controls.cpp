/*
 * Clicks painted controls at chosen points and compares the signals and state that follow. Each
 * test builds its control on the stack, gives it a size and shows it before clicking, because the
 * click points are worked out from that size. Signal spies count the reports, which separates a
 * user's choice from a change made by code. Animations are switched off once for all tests, and
 * one test checks that switch itself.
 */
#include "ui/animation.h"
#include "ui/bottom_nav_bar.h"
#include "ui/chip.h"
#include "ui/icon_button.h"
#include "ui/switch.h"
#include "ui/theme.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace ui;

// Where the pointer lands on the painted controls, and what each one reports.
class TestControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        applyTheme(*qApp);
        Animations::setEnabled(false);
    }

    void navBarSelectsTheItemUnderThePointer_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i;
    }

    // Clicks the middle of one tab of a bar that starts at index 0.
    void navBarSelectsTheItemUnderThePointer() {
        QFETCH(int, index);
        BottomNavBar bar;
        for (const char* label : {"Home", "Library", "Summaries", "Settings"})
            bar.addItem(QStringLiteral("home"), QString::fromLatin1(label));
        bar.resize(800, bar.sizeHint().height());
        bar.show();
        QCOMPARE(bar.currentIndex(), 0);
        QSignalSpy selected(&bar, &BottomNavBar::itemSelected);
        QSignalSpy changed(&bar, &BottomNavBar::currentIndexChanged);

        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.itemRect(index).center());
        QCOMPARE(bar.currentIndex(), index);
        QCOMPARE(selected.size(), 1); // a user's choice counts even when the item was already selected
        QCOMPARE(selected.first().first().toInt(), index);
        // Clicking tab 0 changes nothing, so only itemSelected is emitted; tabs 1 to 3 emit both
        // signals.
        QCOMPARE(changed.size(), index == 0 ? 0 : 1);

        // 3 - index differs from index for all four tabs (0 and 3, 1 and 2), so this is a real
        // change each time.
        bar.setCurrentIndex(3 - index); // set from outside: not a user's choice
        QCOMPARE(selected.size(), 1);
        QCOMPARE(bar.currentIndex(), 3 - index);
    }

    void chipTellsCloseFromBody_data() {
        QTest::addColumn<bool>("closable");
        QTest::addColumn<bool>("onIcon");
        QTest::addColumn<bool>("closed");
        QTest::newRow("body") << true << false << false;
        QTest::newRow("close icon") << true << true << true;
        // The same point as the close icon, but without one it counts as the body.
        QTest::newRow("not closable, right edge") << false << true << false;
    }

    void chipTellsCloseFromBody() {
        QFETCH(bool, closable);
        QFETCH(bool, onIcon);
        QFETCH(bool, closed);
        Chip chip(QStringLiteral("refactoring"));
        chip.setClosable(closable);
        chip.resize(chip.sizeHint());
        chip.show();
        QSignalSpy clicks(&chip, &Chip::clicked);
        QSignalSpy closes(&chip, &Chip::closeClicked);
        // 8 pixels in from the right or left edge at half height: on a chip 100 wide, x is 92 or
        // 8.
        const QPoint at = onIcon ? QPoint(chip.width() - 8, chip.height() / 2) : QPoint(8, chip.height() / 2);
        QTest::mouseClick(&chip, Qt::LeftButton, {}, at);
        QCOMPARE(closes.size(), closed ? 1 : 0);
        QCOMPARE(clicks.size(), closed ? 0 : 1);
    }

    void iconButtonCarriesItsTooltip() {
        IconButton button(QStringLiteral("visibility"), QStringLiteral("View Highlight"));
        QCOMPARE(button.toolTip(), QStringLiteral("View Highlight"));
        QSignalSpy clicked(&button, &IconButton::clicked);
        button.resize(button.sizeHint());
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        // A disabled button must swallow the click, so the count stays at 1.
        button.setEnabled(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    }

    void fadeInIsImmediateWithAnimationsOff() {
        QWidget screen;
        fadeIn(&screen, 200);
        QVERIFY(!screen.graphicsEffect());                            // drawn fully opaque at once
        QVERIFY(!QApplication::isEffectEnabled(Qt::UI_AnimateCombo)); // Qt's own effects follow the switch
    }

    void switchToggles() {
        Switch toggle;
        toggle.resize(toggle.sizeHint());
        toggle.show();
        QSignalSpy toggled(&toggle, &Switch::toggled);
        // The first click switches on and the second off, each with one toggled signal.
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QVERIFY(toggle.isChecked());
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QVERIFY(!toggle.isChecked());
        QCOMPARE(toggled.size(), 2);
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
