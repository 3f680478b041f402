/*
 * Checks a stack of pages in which the top one is shown and the rest are kept hidden below it.
 * Count and current page change inside push() and pop() themselves, while the transition and the
 * deletion of popped pages may finish later. Tests therefore check the bookkeeping at once, then
 * flush deferred deletions or wait before looking at what was deleted. QPointers stand in for
 * pages that may be gone, as they turn null on deletion. Animations are off except in the last
 * test.
 */
#include "ui/animation.h"
#include "ui/navigation_stack.h"
#include "ui/theme.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using ui::NavigationStack;
using Transition = NavigationStack::Transition;

namespace {

// Runs the deferred deletions that pop() schedules.
void flushDeletes() {
    // Objects passed to deleteLater() normally wait for an event loop, which these tests do not
    // run at this point. Naming the DeferredDelete type makes Qt carry the deletions out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestNavigationStack : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    // The same checks run for each kind of transition, as with animations off they must all end in
    // the same state at once.
    void pushAndPopChangeTheTopAtOnce_data() {
        QTest::addColumn<Transition>("transition");
        QTest::newRow("scale") << Transition::Scale;
        QTest::newRow("slide") << Transition::Slide;
        QTest::newRow("fade") << Transition::Fade;
        QTest::newRow("none") << Transition::None;
    }

    void pushAndPopChangeTheTopAtOnce() {
        QFETCH(Transition, transition);
        NavigationStack stack;
        stack.resize(400, 300);
        stack.show();
        // Connected before the first push, so the count is one per push, then a third for the pop.
        QSignalSpy changed(&stack, &NavigationStack::currentPageChanged);
        QPointer<QWidget> first = new QWidget;
        QPointer<QWidget> second = new QWidget;
        stack.push(first, transition);
        stack.push(second, transition);

        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.currentPage(), second.data());
        QCOMPARE(second->parentWidget(), &stack); // the stack owns its pages
        QCOMPARE(second->geometry(), stack.rect());
        QVERIFY(!stack.isAnimating());
        QVERIFY(second->isVisible());
        QVERIFY(!first->isVisible()); // a covered page is hidden
        QCOMPARE(changed.size(), 2);

        QVERIFY(stack.pop());
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.currentPage(), first.data());
        QVERIFY(first->isVisible());
        QVERIFY(!stack.isAnimating());
        QCOMPARE(changed.size(), 3);
        // After a pop the signal carries the page that is uncovered, not the one that left.
        QCOMPARE(changed.last().first().value<QWidget*>(), first.data());
        flushDeletes();
        QVERIFY(second.isNull()); // popped pages are deleted
    }

    void firstPageIsNeverPopped() {
        NavigationStack stack;
        // pop() reports by its result whether a page was removed; with an empty stack or a single
        // page it returns false.
        QVERIFY(!stack.pop()); // empty
        QPointer<QWidget> first = new QWidget;
        stack.push(first);
        QVERIFY(!stack.pop());
        stack.popToFirst();
        // Run before the checks, so that a deletion wrongly scheduled for the first page would
        // show up here.
        flushDeletes();
        QCOMPARE(stack.count(), 1);
        QVERIFY(first);
    }

    void popToFirstDeletesEveryPageAbove() {
        NavigationStack stack;
        stack.show();
        QList<QPointer<QWidget>> pages;
        for (int i = 0; i < 4; ++i) {
            pages << new QWidget;
            stack.push(pages.last(), Transition::Slide);
        }
        stack.popToFirst();
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.currentPage(), pages[0].data());
        QVERIFY(pages[0]->isVisible());
        // Pages 1 to 3 are scheduled for deletion and page 0 is not, so after the flush just the
        // first pointer is still set.
        flushDeletes();
        QVERIFY(pages[0]);
        for (int i = 1; i < 4; ++i)
            QVERIFY(pages[i].isNull());
    }

    void pageCanPopItselfFromItsOwnButton() {
        NavigationStack stack;
        stack.show();
        stack.push(new QWidget);
        auto* page = new QWidget;
        auto* back = new QPushButton(QStringLiteral("Back"), page);
        // Using the page as context object ends the connection with the page. The lambda finds the
        // stack from the page itself and needs no pointer to it.
        QObject::connect(back, &QPushButton::clicked, page, [page] { NavigationStack::of(page)->pop(); });
        stack.push(page);
        // The lookup works from a widget nested inside a page as well as from the page.
        QCOMPARE(NavigationStack::of(back), &stack);
        QTest::mouseClick(back, Qt::LeftButton); // the page must outlive its own slot
        QCOMPARE(stack.count(), 1);
        // The popped page is deleted once control is back in the event loop, which QTRY_COMPARE
        // runs while it waits; the button goes with its page.
        QTRY_COMPARE(stack.findChildren<QPushButton*>().size(), 0);
    }

    void pageDeletedElsewhereLeavesTheStack() {
        NavigationStack stack;
        stack.show();
        auto* first = new QWidget;
        auto* second = new QWidget;
        stack.push(first);
        stack.push(second);
        // Deleted directly, without pop(): the stack has to notice it during the delete, drop the
        // page and show the one below, as no events are processed before the checks.
        delete second;
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.currentPage(), first);
        QVERIFY(first->isVisible());
    }

    void transitionsRunWhenAnimationsAreOn() {
        ui::Animations::setEnabled(true);
        NavigationStack stack;
        stack.resize(200, 100);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        auto* first = new QWidget;
        stack.push(first);
        stack.push(new QWidget, Transition::Slide);
        QCOMPARE(stack.count(), 2); // the bookkeeping does not wait for the picture
        // Checked right after the push, before events are processed, so the transition cannot have
        // run to its end.
        QVERIFY(stack.isAnimating());
        QTRY_VERIFY(!stack.isAnimating());
        // The covered page is hidden by the time the transition has ended.
        QVERIFY(!first->isVisible());
        // A pop in the middle of a transition completes the running one first.
        stack.push(new QWidget, Transition::Scale);
        QVERIFY(stack.pop());
        // Three pages were pushed and one popped, and the count is right although the picture may
        // still be moving.
        QCOMPARE(stack.count(), 2);
        QTRY_VERIFY(!stack.isAnimating());
        QVERIFY(stack.currentPage()->isVisible());
        // The switch is shared by the whole program, so it is put back to what initTestCase() set.
        ui::Animations::setEnabled(false);
    }
};

QTEST_MAIN(TestNavigationStack)
#include "tst_navigation_stack.moc"
