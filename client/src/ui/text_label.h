#pragma once

#include <QLabel>

namespace ui {

// The kinds of text on the screens, each with its size, weight and colour from the theme.
enum class TextRole {
    Headline,  // screen and section headings
    Title,     // card titles, field headings
    Body,      // content
    Secondary, // grey body text
    Small,     // chips' neighbours, tags, sources
    Note,      // a comment: small italics in a lightly shaded box
};

// A plain-text label in one of the theme's text roles. Text is never read as rich text, so content
// from the user or the server cannot inject markup.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    TextLabel(const QString& text, TextRole role, QWidget* parent = nullptr);

    TextRole role() const { return role_; }
    void setRole(TextRole role);
    void setItalic(bool italic);
    // Lets the pointer select the text and copy it (with the usual context menu).
    void setSelectable(bool selectable);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextRole role_;
};

} // namespace ui
