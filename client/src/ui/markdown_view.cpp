/*
 * Imports Markdown into the editor's own document, restyles the result and keeps the widget's
 * height in step with it. Each import builds new formats, so setMarkdown() has to style links and
 * tables again after it. Layout changes, resizes and mode switches that affect the height meet in
 * fitHeight(), which either fixes the height or tells the surrounding layout that the size hint
 * has changed.
 */
#include "ui/markdown_view.h"

#include "ui/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

namespace ui {
namespace {

// The importer marks links only as anchors; underline them so they read as links.
void underlineLinks(QTextDocument* document) {
    // Walking the document's blocks also reaches the text inside table cells, so links there are
    // styled too.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isAnchor())
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat link;
            link.setFontUnderline(true);
            link.setForeground(color(tokens::Primary));
            // Merging changes only the two properties set above; the anchor, its target and any
            // bold or italic stay.
            cursor.mergeCharFormat(link);
        }
    }
}

// Tables get single thin rules in the outline colour instead of the default double frame.
void styleTables(QTextFrame* frame) {
    // Recurses into every child frame, since a table can sit inside another frame or another
    // table's cell.
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            QTextTableFormat format = table->format();
            // Neighbouring cells then share one border; without collapsing, each would draw its
            // own and the rules would double.
            format.setBorderCollapse(true);
            format.setBorder(1);
            format.setBorderBrush(color(tokens::Outline));
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setCellSpacing(0);
            format.setCellPadding(tokens::SpaceXS + 2);
            table->setFormat(format);
        }
        styleTables(child);
    }
}

} // namespace

MarkdownView::MarkdownView(QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setTextSelectable(true);
    setFrameShape(QFrame::NoFrame);
    setFont(textFont(tokens::TextBody));
    // A transparent base and a viewport that does not fill itself let the background behind the
    // view show through.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    // The connection is to the layout of the document present now; giving the editor another
    // document would leave it without these updates.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MarkdownView::fitHeight);
}

void MarkdownView::setMarkdown(const QString& markdown) {
    markdown_ = markdown;
    document()->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    underlineLinks(document());
    styleTables(document()->rootFrame());
    fitHeight();
}

void MarkdownView::setFitToContent(bool fit) {
    fit_ = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    fitHeight();
}

void MarkdownView::setShrinkToContent(bool shrink) {
    shrink_ = shrink;
    // Preferred lets a layout give less height than the hint, and the text then scrolls.
    // setFitToContent() writes the same policy, so the later of the two calls decides it.
    setSizePolicy(QSizePolicy::Expanding, shrink ? QSizePolicy::Preferred : QSizePolicy::Expanding);
    updateGeometry();
}

void MarkdownView::setTextSelectable(bool selectable) {
    // Without LinksAccessibleByMouse a link is only text: nothing reacts to a click on it.
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
    viewport()->setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

bool MarkdownView::isTextSelectable() const {
    return textInteractionFlags() != Qt::NoTextInteraction;
}

QSize MarkdownView::sizeHint() const {
    if (!fit_ && !shrink_)
        return QTextEdit::sizeHint();
    // The height is rounded up so that the last line is not cut: a document 100.2 high asks for
    // 101, plus the frame at top and bottom.
    return {QTextEdit::sizeHint().width(), qCeil(document()->size().height()) + 2 * frameWidth()};
}

void MarkdownView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // A new width wraps the text differently, which can change its height.
    fitHeight();
}

void MarkdownView::fitHeight() {
    if (shrink_)
        updateGeometry(); // the content's height is the height asked for
    if (!fit_)
        return;
    const int h = qCeil(document()->size().height()) + 2 * frameWidth();
    // setFixedHeight() can cause another resize and so another call to this method; that call
    // finds the height already right and stops.
    if (h != height())
        setFixedHeight(h);
}

} // namespace ui
