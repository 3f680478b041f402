// The lazily built column: what it builds for a viewport, scrolling, the keyboard and a reset.
#include "ui/lazy_column.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using ui::LazyColumn;

namespace {

constexpr int kItemHeight = 100;

// A scroll area 300 pixels high around a column of 100-pixel items, each with a button.
struct ScrolledColumn {
    QScrollArea area;
    LazyColumn* column = new LazyColumn;
    QList<int> built; // the indices the factory was asked for, in order

    ScrolledColumn() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(column);
        layout->addStretch(1);
        area.setWidget(page);
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        area.resize(400, 300);
        area.show();
    }

    void setItems(int count) {
        column->setItems(count, [this](int index) {
            built << index;
            auto* item = new QWidget;
            item->setMinimumHeight(kItemHeight);
            auto* button = new QPushButton(QString::number(index), item);
            button->setObjectName(QString::number(index));
            button->setFocusPolicy(Qt::StrongFocus);
            return item;
        });
    }
    QPushButton* button(int index) const { return column->itemAt(index)->findChild<QPushButton*>(); }
};

} // namespace

class TestLazyColumn : public QObject {
    Q_OBJECT
private slots:
    // Only the items that fill the viewport and the next screenful are built, in order; scrolling builds
    // on until the end; a new list drops the built items.
    void buildsWhatTheViewportNeeds() {
        ScrolledColumn list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.area));
        list.setItems(100);
        QTRY_VERIFY(list.column->height() >= list.column->builtCount() * kItemHeight);
        QCOMPARE(list.column->count(), 100);
        const int first = list.column->builtCount();
        QVERIFY2(first >= 3 && first <= 8, qPrintable(QString::number(first)));
        QCOMPARE(list.column->itemAt(first), nullptr);
        QCOMPARE(list.built.size(), first);
        for (int i = 0; i < first; ++i) {
            QCOMPARE(list.built[i], i);
        }

        QScrollBar* bar = list.area.verticalScrollBar();
        for (int step = 0; step < 100 && list.column->builtCount() < 100; ++step) {
            const int before = list.column->builtCount();
            QTRY_COMPARE(bar->maximum(), before * kItemHeight - list.area.viewport()->height());
            bar->setValue(bar->maximum());
            QVERIFY(list.column->builtCount() > before);
        }
        QCOMPARE(list.column->builtCount(), 100);
        QCOMPARE(list.built.size(), 100); // each built once
        QTRY_COMPARE(list.column->height(), 100 * kItemHeight);
        for (int i = 1; i < 100; ++i) {
            QCOMPARE(list.column->itemAt(i)->y(), list.column->itemAt(i - 1)->geometry().bottom() + 1);
        }

        QPointer<QWidget> old = list.column->itemAt(0);
        list.setItems(2);
        QVERIFY(!old);
        QCOMPARE(list.column->count(), 2);
        QCOMPARE(list.column->builtCount(), 2);
        list.setItems(0);
        QCOMPARE(list.column->builtCount(), 0);
        QCOMPARE(list.column->itemAt(0), nullptr);
    }

    // Tab walks the items in order; leaving the last built one builds the next and scrolls it into view.
    void tabReachesEveryItem() {
        ScrolledColumn list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.area));
        list.area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list.area));
        list.setItems(30);
        QTRY_VERIFY(list.column->builtCount() > 0);
        list.button(0)->setFocus();
        for (int i = 1; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), list.button(i));
        }
        QCOMPARE(list.column->builtCount(), 30);
        const QRect shown = list.area.viewport()->rect();
        const QRect last(list.button(29)->mapTo(list.area.viewport(), QPoint(0, 0)), list.button(29)->size());
        QVERIFY(shown.contains(last));
    }

    // More items appended keep the built ones; one item built again takes its place in the column and
    // in the tab order, and the others stay the same widgets.
    void appendAndRebuildKeepTheOthers() {
        ScrolledColumn list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.area));
        list.setItems(2);
        QTRY_COMPARE(list.column->builtCount(), 2);
        QPointer<QWidget> first = list.column->itemAt(0);
        QPointer<QWidget> second = list.column->itemAt(1);
        list.column->appendItems(3);
        QCOMPARE(list.column->count(), 5);
        QTRY_VERIFY(list.column->builtCount() >= 3);
        QCOMPARE(list.column->itemAt(0), first.data());
        QCOMPARE(list.built.mid(0, 3), (QList<int>{0, 1, 2}));

        list.column->rebuildItem(1);
        QCOMPARE(list.built.last(), 1);
        QVERIFY(list.column->itemAt(1) != second.data());
        QTRY_VERIFY(!second);
        QCOMPARE(list.column->itemAt(0), first.data());
        QTRY_COMPARE(list.column->itemAt(1)->y(), list.column->itemAt(0)->geometry().bottom() + 1);
        list.button(0)->setFocus();
        QTest::keyClick(list.button(0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list.button(1));
        QTest::keyClick(list.button(1), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list.button(2));
        list.column->rebuildItem(99); // not built: nothing to do
        QCOMPARE(list.built.size(), list.column->builtCount() + 1);
    }

    // Outside a scroll area everything is built; items get the height they need for the column's width.
    void withoutScrollAreaBuildsAll() {
        LazyColumn column;
        column.setSpacing(5);
        const QString text = QStringLiteral("words that wrap onto several lines ").repeated(6);
        column.setItems(3, [&](int) {
            auto* label = new QLabel(text);
            label->setWordWrap(true);
            return label;
        });
        QCOMPARE(column.builtCount(), 3);
        column.show();
        column.resize(200, column.heightForWidth(200));
        const int height = column.itemAt(0)->heightForWidth(200);
        QVERIFY(height > 2 * column.itemAt(0)->fontMetrics().height());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(column.itemAt(i)->geometry(), QRect(0, i * (height + 5), 200, height));
        }
    }

    // Heights are remembered, but an item whose text changes after it was built is measured again and
    // the items below it move, whether the text is the item itself or sits in the item's own layout.
    void changedItemIsMeasuredAgain_data() {
        QTest::addColumn<bool>("inLayout");
        QTest::newRow("label") << false;
        QTest::newRow("label in a layout") << true;
    }
    void changedItemIsMeasuredAgain() {
        QFETCH(bool, inLayout);
        ScrolledColumn list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.area));
        list.column->setItems(3, [&](int) -> QWidget* {
            auto* label = new QLabel(QStringLiteral("one line"));
            label->setWordWrap(true);
            if (!inLayout) {
                return label;
            }
            auto* item = new QWidget;
            auto* layout = new QVBoxLayout(item);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(label);
            return item;
        });
        QTRY_COMPARE(list.column->builtCount(), 3);
        QWidget* first = list.column->itemAt(0);
        const int before = first->height();
        auto* label = inLayout ? first->findChild<QLabel*>() : qobject_cast<QLabel*>(first);
        label->setText(QStringLiteral("words that wrap onto several lines ").repeated(20));
        QTRY_VERIFY(first->height() > 3 * before);
        QTRY_COMPARE(list.column->itemAt(1)->y(), first->geometry().bottom() + 1);
    }
};

QTEST_MAIN(TestLazyColumn)
#include "tst_lazy_column.moc"
