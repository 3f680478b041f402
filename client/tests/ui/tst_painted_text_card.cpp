// The painted text card on its own, as the gallery and simple lists place it.
#include "ui/painted_text_card.h"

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
};

QTEST_MAIN(TestPaintedTextCard)
#include "tst_painted_text_card.moc"
