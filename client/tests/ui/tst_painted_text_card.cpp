// The painted text card on its own, as the gallery and simple lists place it.
#include "ui/painted_text_card.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestPaintedTextCard : public QObject {
    Q_OBJECT
private slots:
    // Narrower than its column, in a page as high as its layout asks (as in a scroll area): the layout
    // asks for the card's height at the column's width, and the card still answers for its own width,
    // so the last line is not cut off.
    void narrowerThanItsColumnShowsEveryLine() {
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* card = new ui::PaintedTextCard;
        card->addText(QStringLiteral("Title"), ui::TextRole::Title);
        card->addText(QStringLiteral("words that wrap onto several lines ").repeated(8), ui::TextRole::Body);
        card->addText(QStringLiteral("the last line"), ui::TextRole::Small);
        card->setMaximumWidth(300);
        column->addWidget(card);
        page.resize(800, page.heightForWidth(800));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(card->width(), 300);
        const QRect last = card->paintedTextRect(card->paintedTextCount() - 1);
        QVERIFY2(card->rect().contains(last),
                 qPrintable(QStringLiteral("card %1 px high, last line ends at %2")
                                .arg(card->height())
                                .arg(last.bottom())));
    }

    // A keyboard user reaches the card with Tab, selects with Shift and the arrows or Ctrl+A and copies
    // with Ctrl+C; assistive technology reads the selection in the painted text.
    void keyboardSelectsAndCopies() {
        ui::applyTheme(*qApp);
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* before = new QLineEdit;
        auto* card = new ui::PaintedTextCard;
        card->addText(QStringLiteral("Title"), ui::TextRole::Title);
        card->addText(QStringLiteral("Plan the week, then rest."), ui::TextRole::Body);
        column->addWidget(before);
        column->addWidget(card);
        page.resize(500, page.heightForWidth(500));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(card->hasFocus());

        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(card, Qt::Key_Right, Qt::ShiftModifier);
        }
        QCOMPARE(card->selectedText(), QStringLiteral("Tit"));
        QTest::keyClick(card, Qt::Key_Down); // the next text, nothing selected
        QCOMPARE(card->selectedText(), QString());
        QTest::keyClick(card, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(card, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(card->selectedText(), QStringLiteral("Plan the"));
        QTest::keyClick(card, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(card->selectedText(), QStringLiteral("Plan th"));
        QTest::keySequence(card, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Plan th"));

        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(card)->child(1);
        QVERIFY(text && text->textInterface());
        int start = -1;
        int end = -1;
        text->textInterface()->selection(0, &start, &end);
        QCOMPARE(text->textInterface()->text(start, end), QStringLiteral("Plan th"));
        // And the other way round: a screen reader's selection is the card's.
        text->textInterface()->setSelection(0, 9, 13);
        QCOMPARE(card->selectedText(), QStringLiteral("week"));

        QTest::keySequence(card, QKeySequence::SelectAll);
        QCOMPARE(card->selectedText(), QStringLiteral("Plan the week, then rest."));
        QCOMPARE(text->textInterface()->selectionCount(), 1);
        QTest::keyClick(card, Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(card->selectedText(), QString());
        QCOMPARE(text->textInterface()->selectionCount(), 0);
    }

    // A link follows a click and Enter (with the keyboard cursor in it) and assistive technology's press;
    // a drag across it selects without following it. Marks change nothing a screen reader reads, and a new
    // text drops them.
    void linksFollowAndMarksStayPlain() {
        ui::applyTheme(*qApp);
        ui::PaintedTextCard card;
        card.addText(QStringLiteral("Plain words here"), ui::TextRole::Body);
        const int link = card.addText(QStringLiteral("a link to follow"), ui::TextRole::Small);
        card.setLink(link, true);
        card.setMarks(0, {{6, 5}});
        card.resize(400, card.heightForWidth(400));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QSignalSpy followed(&card, &ui::PaintedTextCard::linkActivated);

        const QRect box = card.paintedTextRect(link);
        QTest::mouseClick(&card, Qt::LeftButton, {}, box.center());
        QCOMPARE(followed.size(), 1);
        QCOMPARE(followed.last().first().toInt(), link);
        QTest::mousePress(&card, Qt::LeftButton, {}, box.topLeft() + QPoint(2, box.height() / 2));
        QTest::mouseMove(&card, box.center());
        QTest::mouseRelease(&card, Qt::LeftButton, {}, box.center());
        QCOMPARE(followed.size(), 1);
        QVERIFY(!card.selectedText().isEmpty());
        QTest::mouseClick(&card, Qt::LeftButton, {}, card.paintedTextRect(0).center()); // not a link
        QCOMPARE(followed.size(), 1);

        card.setSelection(link, 0, 0);
        QTest::keyClick(&card, Qt::Key_Return);
        QCOMPARE(followed.size(), 2);
        card.setSelection(0, 0, 0);
        QTest::keyClick(&card, Qt::Key_Return);
        QCOMPARE(followed.size(), 2);

        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&card);
        QCOMPARE(a11y->child(0)->role(), QAccessible::StaticText);
        QVERIFY(!a11y->child(0)->actionInterface());
        QCOMPARE(a11y->child(0)->text(QAccessible::Name), QStringLiteral("Plain words here"));
        QCOMPARE(a11y->child(link)->role(), QAccessible::Link);
        a11y->child(link)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(followed.size(), 3);

        QCOMPARE(int(card.marks(0).size()), 1);
        card.setText(0, QStringLiteral("Other words"));
        QVERIFY(card.marks(0).empty());
    }
};

QTEST_MAIN(TestPaintedTextCard)
#include "tst_painted_text_card.moc"
