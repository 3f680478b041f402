#pragma once

#include "screens/screen_context.h"

#include <QWidget>

class TabAppBar;

// A screen of one of the four tabs: the tab app bar over a body, all inside an identity scope. The bodies
// are filled by each tab's own module.
class TabScreen : public QWidget {
    Q_OBJECT
public:
    TabScreen(ScreenContext& context, const QString& screenKey, QWidget* parent = nullptr);

    QString screenKey() const { return screenKey_; }
    TabAppBar* appBar() const { return appBar_; }
    QWidget* body() const { return body_; }

private:
    QString screenKey_;
    TabAppBar* appBar_;
    QWidget* body_;
};
