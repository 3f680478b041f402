#pragma once

#include "screens/common/form_screen.h"
#include "screens/screen_context.h"

#include <QWidget>
#include <functional>

namespace ui {
class Button;
class Card;
class TextField;
} // namespace ui

// The form of one support screen: its fields, their check, and the message it sends.
class SupportForm : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows each field's error; true when the form may be sent.
    virtual bool validate() = 0;
    virtual Pending<void> send(Backend& backend) = 0;
    // The green message once the server has stored it.
    virtual QString successMessage() const = 0;
    // The widest the form's card grows.
    virtual int maximumCardWidth() const = 0;

protected:
    // An outlined field with a label and hint whose error, when it holds nothing but blanks, is
    // "Please enter " and the label.
    ui::TextField* addRequiredField(const QString& label, const QString& hint, int lines);
};

// A support screen opened over the window: an app bar with the title, a back arrow and the "Cancel" and
// "Submit" buttons, over the form in a centred card behind the sign-in paywall. "Submit" checks the form,
// sends it and waits for the server: on success a green message and the screen closes; on failure the red
// "Failed to send. Please try again." and the form stays as typed. A second "Submit" while one is on its
// way does nothing.
class SupportScreen : public FormScreen {
    Q_OBJECT
public:
    SupportScreen(ScreenContext& context, const QString& title, std::function<SupportForm*()> form,
                  QWidget* parent = nullptr);

    QString title() const { return title_; }
    ui::Button* submitButton() const { return mainButton(); }
    // Null until a session exists.
    SupportForm* form() const;
    bool isSending() const { return isBusy(); }

private:
    void submit();

    QString title_;
};

class FeedbackForm;
class BugReportForm;
class FeatureRequestForm;

class FeedbackScreen : public SupportScreen {
    Q_OBJECT
public:
    explicit FeedbackScreen(ScreenContext& context, QWidget* parent = nullptr);
};

class ReportBugScreen : public SupportScreen {
    Q_OBJECT
public:
    explicit ReportBugScreen(ScreenContext& context, QWidget* parent = nullptr);
};

class ProposeFeatureScreen : public SupportScreen {
    Q_OBJECT
public:
    explicit ProposeFeatureScreen(ScreenContext& context, QWidget* parent = nullptr);
};
