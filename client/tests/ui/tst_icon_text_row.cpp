// The clickable list row: pointer and keyboard click it, its text is never read as markup and wraps
// within the row's width.
#include "ui/animation.h"
#include "ui/icon_text_row.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

class TestListRow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        // initTestCase runs once before the other tests, so no row is built before the theme is
        // applied and animations are off.
        ui::Animations::setEnabled(false);
    }

    void pointerAndKeysClickIt() {
        ui::IconTextRow row(QStringLiteral("bookmark"), QStringLiteral("<b>not bold</b>"));
        // The row is in no layout, so its height is taken from its own size hint.
        row.resize(300, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QSignalSpy clicked(&row, &QAbstractButton::clicked);
        QTest::mouseClick(&row, Qt::LeftButton, {}, row.label()->geometry().center()); // on the text
        row.setFocus();
        QTest::keyClick(&row, Qt::Key_Return);
        QTest::keyClick(&row, Qt::Key_Space);
        // One click each from the pointer, Return and Space. keyClick sends both press and
        // release, and QAbstractButton reacts to Space on the release.
        QCOMPARE(clicked.size(), 3);
        QCOMPARE(row.label()->textFormat(), Qt::PlainText);
        QCOMPARE(row.accessibleName(), QStringLiteral("<b>not bold</b>"));
    }

    void longTextWrapsInsteadOfWidening() {
        ui::IconTextRow row(QStringLiteral("bookmark"), QStringLiteral("word ").repeated(60));
        QVERIFY(row.hasHeightForWidth());
        // The text is 60 times 5, so 300 characters. Without wrapping, both widths would ask for
        // the same height.
        QVERIFY(row.heightForWidth(320) > row.heightForWidth(2000));
    }
};

QTEST_MAIN(TestListRow)
#include "tst_icon_text_row.moc"
