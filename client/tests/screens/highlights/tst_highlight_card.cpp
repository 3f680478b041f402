// The highlight card and its self-updating age label.
#include "fake_backend.h"
#include "screens/highlights/highlight_card.h"
#include "screens/highlights/time_ago_widget.h"
#include "ui/animation.h"
#include "ui/chip.h"
#include "ui/icon_button.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<QStringList>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const DateTime kCreated = DateTime::utc(2026, 12, 15, 12, 0, 0);

Highlight highlightWith(std::optional<QStringList> category, bool processed, QString content = "Text",
                        std::optional<QString> comment = {}, std::optional<QString> source = {},
                        QStringList tags = {}) {
    return Highlight(QStringLiteral("h1"), std::move(content), kCreated, std::move(source),
                     std::move(comment), std::move(category), std::move(tags), processed, true);
}

QStringList chipTexts(const HighlightCard& card) {
    QStringList texts;
    for (const ui::Chip* chip : card.chips())
        texts << chip->text();
    return texts;
}

} // namespace

class TestHighlightCard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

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
        QCOMPARE(TimeAgoWidget::updateIntervalSeconds(elapsedSeconds * 1'000'000), interval);
        FakeClock clock;
        clock.advanceSeconds(elapsedSeconds);
        TimeAgoWidget label(clock, kCreated);
        QCOMPARE(label.updateIntervalSeconds(), interval);
        QVERIFY(label.timer().isActive() && label.timer().isSingleShot());
        QCOMPARE(label.timer().interval(), interval * 1000);
    }

    // Each update counts from the previous one and moves to the next row of the schedule.
    void labelFollowsTheClock() {
        FakeClock clock;
        clock.advanceSeconds(5);
        TimeAgoWidget label(clock, kCreated);
        QCOMPARE(label.text(), QStringLiteral("5 seconds ago"));
        clock.advanceSeconds(1);
        label.tick();
        QCOMPARE(label.text(), QStringLiteral("6 seconds ago"));
        clock.advanceSeconds(4);
        label.tick();
        QCOMPARE(label.text(), QStringLiteral("10 seconds ago"));
        QCOMPARE(label.timer().interval(), 2000);
        clock.advanceSeconds(3590);
        label.tick();
        QCOMPARE(label.text(), QStringLiteral("1 hours ago"));
        QCOMPARE(label.timer().interval(), 3600 * 1000);
        QVERIFY(label.textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void removedLabelGetsNoUpdate() {
        FakeClock clock;
        auto* card = new HighlightCard(clock, highlightWith({}, true), {}, {});
        QPointer<TimeAgoWidget> label = card->ageLabel();
        QVERIFY(label && label->timer().isActive());
        delete card;
        QVERIFY(!label); // its timer went with it
        QTest::qWait(1100);
    }

    void chips_data() {
        QTest::addColumn<std::optional<QStringList>>("category");
        QTest::addColumn<bool>("processed");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("codes in start case") << std::optional<QStringList>({"WELLNESS_LIFESTYLE", "AI"})
                                             << true << QStringList{"Wellness & Lifestyle", "AI"};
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
        QCOMPARE(chipTexts(card), chips);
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
        const QString exactly(1024, u'a');
        const QString tooLong(1025, u'b');
        QTest::newRow("1024 units whole, comment, source, tags")
            << exactly << std::optional<QString>("Use on Monday") << std::optional<QString>("Book")
            << QStringList{"x", "y"} << exactly << true << "Book"
            << "x, y";
        QTest::newRow("1025 units cut, no comment, no source")
            << tooLong << std::optional<QString>() << std::optional<QString>() << QStringList{}
            << QString(1021, u'b') + "..." << false << "No source" << QString();
        QTest::newRow("empty comment shows no box")
            << "Text" << std::optional<QString>("") << std::optional<QString>("S") << QStringList{} << "Text"
            << false << "S" << QString();
    }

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
        QCOMPARE(card.contentLabel()->text(), shownContent);
        QCOMPARE(card.commentLabel() != nullptr, commentBox);
        if (commentBox)
            QCOMPARE(card.commentLabel()->text(), *comment);
        QCOMPARE(card.sourceLabel()->text(), shownSource);
        QCOMPARE(card.sourceLabel()->font().italic(), !source.has_value());
        QCOMPARE(card.tagsLabel() ? card.tagsLabel()->text() : QString(), shownTags);
        QVERIFY(card.contentLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(card.sourceLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void buttonsRunTheActions() {
        FakeClock clock;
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
