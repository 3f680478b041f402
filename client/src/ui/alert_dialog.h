#pragma once

#include "ui/styles.h"

#include <QDialog>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace ui {

class Button;

// A modal dialog with a title, content (a text or any widget) and action buttons at the bottom right.
// Each action closes the dialog with its result code.
class AlertDialog : public QDialog {
    Q_OBJECT
public:
    AlertDialog(const QString& title, const QString& content, QWidget* parent = nullptr);

    QString title() const;
    QString content() const;
    // Replaces the content text by a widget (the dialog takes ownership).
    void setContentWidget(QWidget* widget);
    Button* addAction(const QString& text, int result, ButtonKind kind = ButtonKind::Text);
    // A text action whose label is drawn in the style's destructive colour, for an action that cannot
    // be undone.
    Button* addDestructiveAction(const QString& text, int result);
    QList<Button*> actions() const { return actions_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DialogStyle style_;
    QLabel* title_;
    QLabel* content_;
    QVBoxLayout* body_;
    QHBoxLayout* buttons_;
    QList<Button*> actions_;
};

} // namespace ui
