/*
 * Checks a read-only Markdown view by reading back its QTextDocument and by sending it simulated
 * mouse and key input. Formatting is read from blocks, frames and character formats, while text
 * positions are turned into viewport points so that clicks land on chosen words. Two tests
 * register a sink as the application-wide https handler, click on links, expect the sink to stay
 * empty and then unregister it. The last test ties the widget's height to that of its document.
 */
#include "ui/animation.h"
#include "ui/markdown_view.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDesktopServices>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

using ui::MarkdownView;

// Stands in for the desktop's browser: records every URL something tries to open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, "open", so it has to stay a slot that takes one
    // QUrl.
    void open(const QUrl& url) { opened << url; }
};

class TestMarkdownView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    void rendersGitHubMarkdown() {
        MarkdownView view;
        view.setMarkdown(QStringLiteral("## Tasks\n\n- [ ] open\n- [x] done\n\n~~old~~ **new**\n\n"
                                        "| a | b |\n|---|---|\n| 1 | 2 |\n"));
        QCOMPARE(view.document()->begin().blockFormat().headingLevel(), 2);
        // The heading is the first block and each list item is a block of its own, so the next two
        // blocks are the unchecked and the checked task.
        QTextBlock item = view.document()->begin().next();
        QCOMPARE(item.blockFormat().marker(), QTextBlockFormat::MarkerType::Unchecked);
        QCOMPARE(item.next().blockFormat().marker(), QTextBlockFormat::MarkerType::Checked);
        QVERIFY(view.toPlainText().contains(QStringLiteral("old new")));
        bool hasTable = false;
        // A table is no block of its own: QTextDocument keeps it as a child frame of the root
        // frame, and the cast tells it from other frames.
        for (QTextFrame* f : view.document()->rootFrame()->childFrames())
            hasTable = hasTable || qobject_cast<QTextTable*>(f);
        QVERIFY(hasTable);
    }

    void linksRenderButAreNeverOpened() {
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        MarkdownView view;
        view.resize(400, 200);
        view.setMarkdown(QStringLiteral("See [the notes](https://example.org/notes) today."));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QTextCursor cursor(view.document());
        // Positions count the rendered text, without the Markdown brackets. "See th" gives 6, and
        // charFormat() describes the character before the cursor, here the "h" of "the" inside the
        // link.
        cursor.setPosition(QStringLiteral("See th").size());
        const QTextCharFormat format = cursor.charFormat();
        QVERIFY(format.isAnchor());
        QCOMPARE(format.anchorHref(), QStringLiteral("https://example.org/notes"));
        QVERIFY(format.fontUnderline());

        // cursorRect() is in viewport coordinates, which is why the clicks go to the viewport and
        // not to the view.
        const QPoint onLink = view.cursorRect(cursor).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onLink);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, onLink);
        QVERIFY(sink.opened.isEmpty());
        QVERIFY(view.isReadOnly());
        QVERIFY(view.textInteractionFlags() & Qt::TextSelectableByMouse);
        // Mouse access to links is what would let a text widget act on a click, so the flag has to
        // be absent while selection by mouse stays on.
        QVERIFY(!(view.textInteractionFlags() & Qt::LinksAccessibleByMouse));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // A view that is not selectable still shows links and scrolls, but neither the pointer nor the
    // keyboard selects anything, and switching it back on restores selection.
    void textSelectableSwitch() {
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        MarkdownView view;
        view.resize(300, 80);
        QString markdown = QStringLiteral("# Title\n\nSee [the notes](https://example.org/notes).\n\n");
        // Thirty items are far taller than the 80-pixel view, so Page Down has something to
        // scroll.
        for (int i = 0; i < 30; ++i)
            markdown += QStringLiteral("- item %1\n").arg(i);
        view.setMarkdown(markdown);
        view.setTextSelectable(false);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        QVERIFY(!view.isTextSelectable());
        QCOMPARE(view.viewport()->cursor().shape(), Qt::ArrowCursor);

        QTextCursor at(view.document());
        // The break between two blocks takes one position: "Title" fills 0 to 4, the break is 5,
        // and 6 is the start of "See".
        at.setPosition(QStringLiteral("TitleS").size());
        const QPoint onWord = view.cursorRect(at).center();
        // Counted the same way, 11 falls just after the "t" of "the", so the character before the
        // cursor belongs to the link.
        at.setPosition(QStringLiteral("TitleSee th").size());
        QVERIFY(at.charFormat().isAnchor());
        const QPoint onLink = view.cursorRect(at).center();
        // Tries a double click on a word, then Ctrl+A, and returns whether each selected
        // something. The cursor is reset after each attempt; otherwise a selection made by the
        // pointer would also count for the keyboard.
        const auto trySelecting = [&] {
            QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, onWord);
            const bool byPointer = view.textCursor().hasSelection();
            view.setTextCursor(QTextCursor(view.document()));
            QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
            const bool byKeyboard = view.textCursor().hasSelection();
            view.setTextCursor(QTextCursor(view.document()));
            return std::pair{byPointer, byKeyboard};
        };
        QCOMPARE(trySelecting(), std::pair(false, false));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onLink);
        QTest::keyClick(&view, Qt::Key_PageDown);
        QVERIFY(view.verticalScrollBar()->value() > 0); // still scrolls from the keyboard

        // onWord and onLink were computed with the view at the top, so they point at the same text
        // again only after scrolling back.
        view.verticalScrollBar()->setValue(0);
        view.setTextSelectable(true);
        QCOMPARE(view.viewport()->cursor().shape(), Qt::IBeamCursor);
        QCOMPARE(trySelecting(), std::pair(true, true));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onLink);
        // Covers the link clicks of both modes, since the sink was never cleared in between.
        QVERIFY(sink.opened.isEmpty());
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void fitsItsHeightToTheContent() {
        MarkdownView view;
        view.setFitToContent(true);
        view.resize(300, 50);
        view.show(); // the text width, and so the height, follows the shown width
        view.setMarkdown(QStringLiteral("one"));
        QVERIFY(view.height() > 0);
        const int oneLine = view.height();
        // Blank lines separate paragraphs in Markdown, so this becomes four blocks; the height has
        // to follow without another resize or show.
        view.setMarkdown(QStringLiteral("one\n\ntwo\n\nthree\n\nfour"));
        QVERIFY(view.height() > oneLine);
        // The document's height is fractional and a widget's is whole, so it is rounded up to keep
        // the last line uncut.
        QCOMPARE(view.height(), qCeil(view.document()->size().height()));
    }
};

QTEST_MAIN(TestMarkdownView)
#include "tst_markdown_view.moc"
