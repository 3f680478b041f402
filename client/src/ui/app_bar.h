#pragma once

#include "ui/styles.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace ui {

class Button;
class IconButton;

// The bar across the top of a screen: an optional back arrow, an optional logo, the title and, at the
// right end, the screen's actions (buttons, menus). While the back arrow shows, Escape presses it.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString& title = QString(), QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    void setBackButtonVisible(bool visible);
    IconButton* backButton() const { return back_; }
    void setLogo(const QPixmap& logo);
    // Appends a widget to the actions at the right end.
    void addActionWidget(QWidget* widget);
    // Appends a text button named `text`; the screen's main action (Save, Submit) is drawn bold.
    enum class TextAction { Plain, Main };
    Button* addTextAction(const QString& text, TextAction kind = TextAction::Plain);
    void setBarStyle(const AppBarStyle& style);

signals:
    void backClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppBarStyle style_;
    QHBoxLayout* actions_;
    IconButton* back_;
    QLabel* logo_;
    QLabel* title_;
};

} // namespace ui
