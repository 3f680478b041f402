// The highlight card and the age it keeps current.
#include "fake_backend.h"
#include "pointer_drag.h"
#include "screens/highlights/highlight_card.h"
#include "screens/highlights/time_ago_widget.h"
#include "ui/animation.h"
#include "ui/icon_button.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QTest>

// The test tables below use these types as columns, which needs them declared as metatypes at
// global scope.
Q_DECLARE_METATYPE(std::optional<QStringList>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The fake clock must start at this same moment: the tests advance it by 5 seconds and expect "5
// seconds ago" for a highlight created here.
const DateTime kCreated = DateTime::utc(2026, 12, 15, 12, 0, 0);

// Builds a highlight from only the parts a test cares about. Passing {} as the category means no
// list at all, which the card treats differently from an empty list.
Highlight highlightWith(std::optional<QStringList> category, bool processed, QString content = "Text",
                        std::optional<QString> comment = {}, std::optional<QString> source = {},
                        QStringList tags = {}) {
    return Highlight(QStringLiteral("h1"), std::move(content), kCreated, std::move(source),
                     std::move(comment), std::move(category), std::move(tags), processed, true);
}

} // namespace

class TestHighlightCard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    // The rows stand on both sides of each limit. Below 10 seconds an age is updated every second,
    // below a minute every 2 seconds, below an hour every minute, below a day every hour, and from
    // then on daily. A creation time in the future falls under the shortest interval.
    void updateSchedule_data() {
        QTest::addColumn<qint64>("elapsedSeconds");
        QTest::addColumn<int>("interval");
        QTest::newRow("5 s") << qint64(5) << 1;
        QTest::newRow("9 s") << qint64(9) << 1;
        QTest::newRow("10 s") << qint64(10) << 2;
        QTest::newRow("59 s") << qint64(59) << 2;
        QTest::newRow("1 min") << qint64(60) << 60;
        QTest::newRow("59 min 59 s") << qint64(3599) << 60;
        QTest::newRow("1 h") << qint64(3600) << 3600;
        QTest::newRow("23 h 59 min") << qint64(86399) << 3600;
        QTest::newRow("1 day") << qint64(86400) << 86400;
        QTest::newRow("30 days") << qint64(30 * 86400) << 86400;
        QTest::newRow("in the future") << qint64(-3600) << 1;
    }

    void updateSchedule() {
        QFETCH(qint64, elapsedSeconds);
        QFETCH(int, interval);
        // The static function takes microseconds: 10 seconds go in as 10000000 and give 2. Below,
        // the widget must reach the same interval from its clock and creation time.
        QCOMPARE(TimeAgoWidget::updateIntervalSeconds(elapsedSeconds * 1'000'000), interval);
        FakeClock clock;
        clock.advanceSeconds(elapsedSeconds);
        TimeAgoWidget age(clock, kCreated);
        QCOMPARE(age.updateIntervalSeconds(), interval);
        QVERIFY(TimeAgoWidget::sharedTimerActive());
        const qint64 remaining = age.nextUpdate().remainingTime();
        // Some real time passes between scheduling and this check, so up to half a second may be
        // gone: for an interval of 2 the remaining time must be above 1500 and at most 2000 ms.
        QVERIFY2(remaining > interval * 1000 - 500 && remaining <= interval * 1000,
                 qPrintable(QString::number(remaining)));
    }

    // Each update counts from the previous one and moves to the next row of the schedule; only a changed
    // text is announced.
    void ageFollowsTheClock() {
        FakeClock clock;
        clock.advanceSeconds(5);
        int changes = 0;
        // The callback counts changes after construction only; the first text is not announced.
        TimeAgoWidget age(clock, kCreated, [&] { ++changes; });
        QCOMPARE(age.text(), QStringLiteral("5 seconds ago"));
        clock.advanceSeconds(1);
        // The update is called by hand, so the test moves only the fake clock and does not wait
        // for the timer.
        age.tick();
        QCOMPARE(age.text(), QStringLiteral("6 seconds ago"));
        clock.advanceSeconds(4);
        age.tick();
        QCOMPARE(age.text(), QStringLiteral("10 seconds ago"));
        QCOMPARE(age.updateIntervalSeconds(), 2);
        // 5 + 1 + 4 + 3590 = 3600 seconds, exactly the start of the hourly row. The age skips the
        // whole minute row in one step, so the interval has to come from the elapsed time and not
        // from the previous row.
        clock.advanceSeconds(3590);
        age.tick();
        QCOMPARE(age.text(), QStringLiteral("1 hours ago"));
        QCOMPARE(age.updateIntervalSeconds(), 3600);
        QCOMPARE(changes, 3);
        // The clock has not moved, so the text stays the same and the callback must stay silent.
        age.tick();
        QCOMPARE(changes, 3);
    }

    // All ages wait on one timer, which updates each when it is due; a card's age leaves the schedule
    // with the card.
    void agesShareOneTimer() {
        FakeClock clock;
        clock.advanceSeconds(5);
        // The schedule is shared by the whole process, so the counts are compared with what was
        // there before and not with fixed numbers.
        const int before = TimeAgoWidget::scheduledCount();
        TimeAgoWidget young(clock, kCreated);
        // This age is 14 days and a few seconds, so it waits a day for its next update. The shared
        // timer must still wake up for the young one every second.
        TimeAgoWidget old(clock, DateTime::utc(2026, 12, 1, 12, 0, 0));
        // The card lives on the heap so that it can be deleted in the middle of the test. Its own
        // age is the third entry in the schedule.
        auto* card = new HighlightCard(clock, highlightWith({}, true), {}, {});
        QCOMPARE(TimeAgoWidget::scheduledCount(), before + 3);
        clock.advanceSeconds(1);
        // The timer runs on real time while the text follows the fake clock. The wait covers the
        // second until the next update, with room to spare.
        QTRY_COMPARE_WITH_TIMEOUT(young.text(), QStringLiteral("6 seconds ago"), 3000);
        QCOMPARE(old.updateIntervalSeconds(), 86400);
        delete card;
        QCOMPARE(TimeAgoWidget::scheduledCount(), before + 2);
        // Removing the card's entry must not stop the timer for the others, so the young age has
        // to move on once more.
        clock.advanceSeconds(1);
        QTRY_COMPARE_WITH_TIMEOUT(young.text(), QStringLiteral("7 seconds ago"), 3000);
    }

    void chips_data() {
        QTest::addColumn<std::optional<QStringList>>("category");
        QTest::addColumn<bool>("processed");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("codes in start case") << std::optional<QStringList>({"WELLNESS_LIFESTYLE", "AI"})
                                             << true << QStringList{"Wellness & Lifestyle", "AI"};
        // An empty list and a missing one are different cases: the empty list shows no chip, while
        // a missing one shows "Unknown" or "Not Processed", depending on whether the highlight was
        // processed.
        QTest::newRow("empty list: no chip")
            << std::optional<QStringList>(QStringList{}) << true << QStringList{};
        QTest::newRow("no list, processed") << std::optional<QStringList>() << true << QStringList{"Unknown"};
        QTest::newRow("no list, not processed")
            << std::optional<QStringList>() << false << QStringList{"Not Processed"};
    }

    void chips() {
        QFETCH(std::optional<QStringList>, category);
        QFETCH(bool, processed);
        QFETCH(QStringList, chips);
        FakeClock clock;
        HighlightCard card(clock, highlightWith(category, processed), {}, {});
        QCOMPARE(card.chipTexts(), chips);
    }

    void texts_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<std::optional<QString>>("comment");
        QTest::addColumn<std::optional<QString>>("source");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("shownContent");
        QTest::addColumn<bool>("commentBox");
        QTest::addColumn<QString>("shownSource");
        QTest::addColumn<QString>("shownTags");
        // The limit is 1024 UTF-16 units. A text of exactly that length is shown whole; with 1025
        // it is cut to 1021 units plus three dots, which makes 1024 again.
        const QString exactly(1024, u'a');
        const QString tooLong(1025, u'b');
        QTest::newRow("1024 units whole, comment, source, tags")
            << exactly << std::optional<QString>("Use on Monday") << std::optional<QString>("Book")
            << QStringList{"x", "y"} << exactly << true << "Book"
            << "x, y";
        QTest::newRow("1025 units cut, no comment, no source")
            << tooLong << std::optional<QString>() << std::optional<QString>() << QStringList{}
            << QString(1021, u'b') + "..." << false << "No source" << QString();
        // An empty comment is treated like a missing one, so hasComment() must be false although
        // the optional holds a value.
        QTest::newRow("empty comment shows no box")
            << "Text" << std::optional<QString>("") << std::optional<QString>("S") << QStringList{} << "Text"
            << false << "S" << QString();
    }

    // The texts as shown, and as assistive technology reads them.
    void texts() {
        QFETCH(QString, content);
        QFETCH(std::optional<QString>, comment);
        QFETCH(std::optional<QString>, source);
        QFETCH(QStringList, tags);
        QFETCH(QString, shownContent);
        QFETCH(bool, commentBox);
        QFETCH(QString, shownSource);
        QFETCH(QString, shownTags);
        FakeClock clock;
        HighlightCard card(clock, highlightWith({}, true, content, comment, source, tags), {}, {});
        QCOMPARE(card.contentText(), shownContent);
        QCOMPARE(card.hasComment(), commentBox);
        // The comment is read only when a box is expected, because the optional is empty in the
        // row without a comment.
        QCOMPARE(card.commentText(), commentBox ? *comment : QString());
        QCOMPARE(card.sourceText(), shownSource);
        // Italics mark the "No source" placeholder; a source that was given is set upright.
        QCOMPARE(card.sourceIsItalic(), !source.has_value());
        QCOMPARE(card.tagsText(), shownTags);

        // Each painted text is a static text of the card, as a label was (each tag one); the buttons follow.
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&card);
        QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Highlight"));
        // The highlight has no category list but is processed, so its one chip reads "Unknown".
        // The expected names follow the reading order: chip, tags, content, comment, source, age,
        // buttons.
        QStringList expected{QStringLiteral("Unknown")};
        expected << tags << shownContent;
        if (commentBox) {
            expected << *comment;
        }
        expected << shownSource << card.age().text() << QStringLiteral("View Highlight")
                 << QStringLiteral("Delete Highlight");
        QStringList children;
        for (int i = 0; i < a11y->childCount(); ++i) {
            QAccessibleInterface* child = a11y->child(i);
            // The last two children are the buttons. With two tags and a comment there are 9
            // children, so 0 to 6 are static texts and 7 and 8 are buttons.
            QCOMPARE(child->role(), i < expected.size() - 2 ? QAccessible::StaticText : QAccessible::Button);
            // Looking a child up by index and asking for its index must agree, or assistive
            // technology would lose its place among the painted texts, which are not widgets.
            QCOMPARE(a11y->indexOfChild(child), i);
            children << child->text(QAccessible::Name);
        }
        QCOMPARE(children, expected);
    }

    // A favourite carries its mark first, read by assistive technology as the word; others carry none.
    void favouriteMark_data() {
        QTest::addColumn<bool>("favourite");
        QTest::newRow("favourite") << true;
        QTest::newRow("not favourite") << false;
    }

    void favouriteMark() {
        QFETCH(bool, favourite);
        FakeClock clock;
        Highlight highlight = highlightWith(QStringList{"AI"}, true);
        highlight.favourite = favourite;
        HighlightCard card(clock, highlight, {}, {});
        // The texts are painted and not laid out as child widgets, so the card needs a real size
        // before their rectangles can be compared.
        card.resize(360, card.heightForWidth(360));
        QCOMPARE(card.showsFavourite(), favourite);
        // The mark is not a category, so chipTexts() leaves it out although it comes first for
        // assistive technology.
        QCOMPARE(card.chipTexts(), QStringList{"AI"});
        QAccessibleInterface* first = QAccessible::queryAccessibleInterface(&card)->child(0);
        QCOMPARE(first->role(), QAccessible::StaticText);
        QCOMPARE(first->text(QAccessible::Name),
                 favourite ? QStringLiteral("Favourite") : QStringLiteral("AI"));
        if (favourite) {
            // The mark sits in the top row before the category chip.
            QVERIFY(card.paintedTextRect(0).right() < card.paintedTextRect(1).left());
        }
    }

    // A text is selected with the pointer (a drag, or a double click on a word) and copied with the
    // keyboard; its line breaks start new lines and are copied as they are.
    void contentSelectsAndCopies() {
        FakeClock clock;
        const QString content = QStringLiteral("Plan the\nweek");
        HighlightCard card(clock, highlightWith({}, true, content), {}, {});
        card.resize(500, card.heightForWidth(500));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QRect area = card.contentRect();
        // Exactly two lines of height: the line break starts the second one, and at this width
        // neither line wraps.
        QCOMPARE(area.height(), 2 * QFontMetrics(ui::textFont(ui::tokens::TextBody + 1)).height());
        // The drag starts just inside the first line and ends at the right edge of the last, so it
        // has to cross the line break and take in the whole text.
        const QPoint start(area.left() + 1, area.top() + 2);
        const QPoint end(area.right(), area.bottom() - 2);
        dragWithLeftButton(card, start, end);
        QCOMPARE(card.selectedText(), content);
        // With the clipboard emptied first, the text found there afterwards can only come from the
        // copy below.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&card, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), content);

        // The start point lies on the first word, so the double click replaces the full selection
        // with "Plan".
        QTest::mouseDClick(&card, Qt::LeftButton, {}, start);
        QCOMPARE(card.selectedText(), QStringLiteral("Plan"));
        // A press outside any text clears the selection.
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(card.width() / 2, card.height() - 2));
        QCOMPARE(card.selectedText(), QString());
    }

    // The card is as tall as its texts need at a width: narrower wraps into more lines.
    void heightFollowsWidth() {
        FakeClock clock;
        // Each of the 400 letters becomes a letter and a blank, 800 characters in all. That gives
        // a place to wrap after each letter and stays below the 1024 units at which a text is cut.
        HighlightCard card(
            clock, highlightWith({}, true, QString(400, u'w').replace(u'w', QStringLiteral("w "))), {}, {});
        QVERIFY(card.heightForWidth(320) > card.heightForWidth(900));
        // The card does not set its own height: whoever places it asks for the height at the
        // chosen width, and only then do text and buttons fit inside.
        card.resize(900, card.heightForWidth(900));
        card.show();
        QVERIFY(card.rect().contains(card.contentRect()));
        QVERIFY(card.rect().contains(card.deleteButton()->geometry()));
        QVERIFY(card.viewButton()->geometry().right() < card.deleteButton()->geometry().left());
    }

    void buttonsRunTheActions() {
        FakeClock clock;
        // Separate counters show that each button runs its own action and not the other one.
        int viewed = 0;
        int deleted = 0;
        HighlightCard card(
            clock, highlightWith({}, true), [&](HighlightCard&) { ++viewed; },
            [&](HighlightCard&) { ++deleted; });
        card.show();
        QCOMPARE(card.viewButton()->toolTip(), QStringLiteral("View Highlight"));
        QCOMPARE(card.deleteButton()->toolTip(), QStringLiteral("Delete Highlight"));
        QTest::mouseClick(card.viewButton(), Qt::LeftButton);
        QTest::mouseClick(card.deleteButton(), Qt::LeftButton);
        QCOMPARE(viewed, 1);
        QCOMPARE(deleted, 1);
        card.setDeleting(true);
        QTest::mouseClick(card.deleteButton(), Qt::LeftButton);
        QCOMPARE(deleted, 1); // being deleted: not a second time
    }
};

QTEST_MAIN(TestHighlightCard)
#include "tst_highlight_card.moc"
