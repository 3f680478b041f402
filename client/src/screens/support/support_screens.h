#pragma once

#include "screens/screen_context.h"

#include <QWidget>

// The support screens the user menu opens over the window: an app bar with a back arrow and the screen's
// title over a body that stands behind the sign-in paywall. Their forms live in their own modules later.
class SupportScreen : public QWidget {
    Q_OBJECT
public:
    SupportScreen(ScreenContext& context, const QString& title, QWidget* parent = nullptr);
    QString title() const { return title_; }

private:
    QString title_;
};

class ReportBugScreen : public SupportScreen {
    Q_OBJECT
public:
    explicit ReportBugScreen(ScreenContext& context, QWidget* parent = nullptr);
};

class FeedbackScreen : public SupportScreen {
    Q_OBJECT
public:
    explicit FeedbackScreen(ScreenContext& context, QWidget* parent = nullptr);
};

class ProposeFeatureScreen : public SupportScreen {
    Q_OBJECT
public:
    explicit ProposeFeatureScreen(ScreenContext& context, QWidget* parent = nullptr);
};
