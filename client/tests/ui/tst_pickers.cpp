/*
 * Exercises the modal date, date range and time pickers: which days they accept, how clicks build
 * up a range, and what the static pick() calls hand back. A slot ending in _data fills a table,
 * and Qt Test runs the slot of the same name once per row. The selection rules are tested on
 * dialog objects that are never shown. The pick() test does run a modal loop, so its answer has to
 * be queued with answerNextDialog() before each call.
 */
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/date_picker.h"
#include "ui/theme.h"
#include "ui/time_picker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <QTimer>

using ui::DatePickerDialog;
using ui::DateRange;
using ui::DateRangePickerDialog;

namespace {

const QDate First(2025, 1, 1);
// Last lies in mid-month, so the day after it, 16 December 2026, is on the same calendar page and
// just the limit rules it out.
const QDate Last(2026, 12, 15);

// Presses OK or Cancel of the dialog that is about to run modally.
void answerNextDialog(bool accept) {
    // pick() blocks until its dialog closes, so the answer must be queued beforehand; the zero
    // timer fires once the dialog's own event loop is running.
    QTimer::singleShot(0, qApp, [accept] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        const QString label = accept ? QStringLiteral("OK") : QStringLiteral("Cancel");
        // The text is the one thing that identifies the button, so the dialogs' buttons must read
        // exactly OK and Cancel for the click to land.
        for (auto* button : dialog->findChildren<ui::Button*>())
            if (button->text() == label)
                QTest::mouseClick(button, Qt::LeftButton);
    });
}

} // namespace

class TestPickers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    void dateOutsideTheLimitsCannotBeChosen_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("selectable");
        QTest::newRow("first") << First << true;
        QTest::newRow("last") << Last << true;
        QTest::newRow("inside") << QDate(2026, 5, 1) << true;
        QTest::newRow("day before first") << First.addDays(-1) << false;
        QTest::newRow("day after last") << Last.addDays(1) << false;
        QTest::newRow("invalid") << QDate() << false;
    }

    void dateOutsideTheLimitsCannotBeChosen() {
        QFETCH(QDate, date);
        QFETCH(bool, selectable);
        const QDate initial(2026, 3, 3);

        DatePickerDialog single(initial, First, Last);
        QCOMPARE(single.calendar()->minimumDate(), First);
        QCOMPARE(single.calendar()->maximumDate(), Last);
        QCOMPARE(single.selectDate(date), selectable);
        // A refused date leaves the earlier choice alone: 16 December 2026 gives false and 3 March
        // 2026 stays selected.
        QCOMPARE(single.selectedDate(), selectable ? date : initial);
        // The calendar itself refuses to move there either.
        single.calendar()->setSelectedDate(date);
        // This goes past selectDate() straight to the calendar. Just the bounds are checked, since
        // the calendar may move to the nearest limit instead of keeping its old day.
        QVERIFY(single.calendar()->selectedDate() >= First && single.calendar()->selectedDate() <= Last);

        DateRangePickerDialog range(First, Last, std::nullopt);
        QCOMPARE(range.chooseDate(date), selectable);
        QCOMPARE(range.selectedRange().has_value(), selectable);
        // OK follows selectedRange(): a refused first date leaves no range, so there is nothing to
        // confirm.
        QCOMPARE(range.okButton()->isEnabled(), selectable);
    }

    void initialDateIsKeptWithinTheLimits_data() {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("inside") << QDate(2026, 3, 3) << QDate(2026, 3, 3);
        QTest::newRow("before first") << QDate(2000, 1, 1) << First;
        QTest::newRow("after last") << QDate(2030, 1, 1) << Last;
    }

    void initialDateIsKeptWithinTheLimits() {
        QFETCH(QDate, initial);
        QFETCH(QDate, shown);
        DatePickerDialog dialog(initial, First, Last);
        QCOMPARE(dialog.selectedDate(), shown);
    }

    void rangeIsPickedAsStartThenEnd_data() {
        QTest::addColumn<QList<QDate>>("clicks");
        QTest::addColumn<DateRange>("range");
        const QDate may1(2026, 5, 1), may7(2026, 5, 7), apr20(2026, 4, 20);
        QTest::newRow("start and end") << QList<QDate>{may1, may7} << DateRange{may1, may7};
        // One click already makes a complete range of a single day; a second click can then extend
        // it.
        QTest::newRow("one day") << QList<QDate>{may1} << DateRange{may1, may1};
        QTest::newRow("same day twice") << QList<QDate>{may1, may1} << DateRange{may1, may1};
        // 20 April lies before the open start, 1 May, so it becomes a new start; the two ends are
        // not swapped.
        QTest::newRow("end before start starts over") << QList<QDate>{may1, apr20} << DateRange{apr20, apr20};
        QTest::newRow("third click starts a new range")
            << QList<QDate>{may1, may7, apr20} << DateRange{apr20, apr20};
        // 18 December 2026 is past Last. It is skipped without closing or restarting the range, so
        // 7 May still counts as the end.
        QTest::newRow("outside dates are ignored")
            << QList<QDate>{may1, Last.addDays(3), may7} << DateRange{may1, may7};
        QTest::newRow("up to the last date") << QList<QDate>{may1, Last} << DateRange{may1, Last};
    }

    void rangeIsPickedAsStartThenEnd() {
        QFETCH(QList<QDate>, clicks);
        QFETCH(DateRange, range);
        DateRangePickerDialog dialog(First, Last, std::nullopt);
        QVERIFY(!dialog.selectedRange());
        QVERIFY(!dialog.okButton()->isEnabled());
        for (const QDate& d : clicks)
            dialog.chooseDate(d);
        QCOMPARE(dialog.selectedRange(), std::optional<DateRange>(range));
    }

    void initialRangeOutsideTheLimitsIsDropped() {
        const DateRange inside{QDate(2026, 5, 1), QDate(2026, 5, 7)};
        QCOMPARE(DateRangePickerDialog(First, Last, inside).selectedRange(),
                 std::optional<DateRange>(inside));
        // The range starts inside the limits and ends one day past them. It is dropped whole, not
        // cut back to Last, unlike the single picker's initial date, which is moved to the nearest
        // limit.
        const DateRange beyond{QDate(2026, 12, 1), Last.addDays(1)};
        QVERIFY(!DateRangePickerDialog(First, Last, beyond).selectedRange());
    }

    void pickReturnsTheConfirmedChoiceOrNothing_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void pickReturnsTheConfirmedChoiceOrNothing() {
        QFETCH(bool, accept);
        const DateRange marked{QDate(2026, 5, 1), QDate(2026, 5, 7)};
        answerNextDialog(accept);
        const auto range = DateRangePickerDialog::pick(nullptr, First, Last, marked);
        QCOMPARE(range, accept ? std::optional<DateRange>(marked) : std::nullopt);

        // Each queued answer serves one dialog, so a new one is needed before every pick().
        answerNextDialog(accept);
        const auto date = DatePickerDialog::pick(nullptr, QDate(2026, 2, 2), First, Last);
        QCOMPARE(date, accept ? std::optional<QDate>(QDate(2026, 2, 2)) : std::nullopt);

        answerNextDialog(accept);
        const auto time = ui::TimePickerDialog::pick(nullptr, QTime(21, 30, 45));
        QCOMPARE(time, accept ? std::optional<QTime>(QTime(21, 30)) : std::nullopt); // no seconds
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
