#include "markdown_view.h"

#include "theme.h"

#include <QAbstractTextDocumentLayout>

namespace ui {

MarkdownView::MarkdownView(QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    // Without LinksAccessibleByMouse a link is only text: nothing reacts to a click on it.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setFont(textFont(tokens::TextBody));
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MarkdownView::fitHeight);
}

void MarkdownView::setMarkdown(const QString& markdown) {
    markdown_ = markdown;
    document()->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    fitHeight();
}

void MarkdownView::setFitToContent(bool fit) {
    fit_ = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    fitHeight();
}

QSize MarkdownView::sizeHint() const {
    if (!fit_)
        return QTextEdit::sizeHint();
    return {QTextEdit::sizeHint().width(), qCeil(document()->size().height()) + 2 * frameWidth()};
}

void MarkdownView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void MarkdownView::fitHeight() {
    if (!fit_)
        return;
    const int h = qCeil(document()->size().height()) + 2 * frameWidth();
    if (h != height())
        setFixedHeight(h);
}

} // namespace ui
