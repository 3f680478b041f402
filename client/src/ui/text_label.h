#pragma once

#include "ui/text_role.h"

#include <QLabel>

namespace ui {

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
