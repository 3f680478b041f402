#pragma once

#include "screens/legal/legal_texts.h"
#include "screens/screen_context.h"

#include <QWidget>

namespace ui {
class AppBar;
class TextLabel;
} // namespace ui

// A read-only legal text opened over the window: an app bar with the title and a back arrow that closes
// the screen, over a body that scrolls as a whole (title, effective date, then each section's title and
// its bullet lines). The contact address is the packaged one (ScreenContext::packaged).
class LegalScreen : public QWidget {
    Q_OBJECT
public:
    LegalScreen(ScreenContext& context, const LegalText& text, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return bar_; }
    // Every line of the body in reading order, as shown.
    QStringList lines() const;

private:
    ui::AppBar* bar_;
    QList<ui::TextLabel*> labels_;
};

class PrivacyPolicyScreen : public LegalScreen {
    Q_OBJECT
public:
    explicit PrivacyPolicyScreen(ScreenContext& context, QWidget* parent = nullptr);
};

class TermsOfServiceScreen : public LegalScreen {
    Q_OBJECT
public:
    explicit TermsOfServiceScreen(ScreenContext& context, QWidget* parent = nullptr);
};
