#pragma once

#include <QTextEdit>

namespace ui {

// Read-only Markdown (GitHub dialect: tables, task lists, strike-through, fenced code). Text can be
// selected and copied unless setTextSelectable(false); links are drawn as links but never opened.
class MarkdownView : public QTextEdit {
    Q_OBJECT
public:
    explicit MarkdownView(QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown);
    QString markdown() const { return markdown_; }
    // Grows to the height of its content instead of scrolling (for use inside a scrolling page).
    void setFitToContent(bool fit);
    // Asks for the height of its content and no more, so a short text leaves no empty band below it;
    // given less, it scrolls.
    void setShrinkToContent(bool shrink);
    // Off, the text only shows and scrolls: pointer and keyboard select nothing, there is no context
    // menu, and the pointer keeps its arrow. On by default.
    void setTextSelectable(bool selectable);
    bool isTextSelectable() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    QString markdown_;
    bool fit_ = false;
    bool shrink_ = false;
};

} // namespace ui
