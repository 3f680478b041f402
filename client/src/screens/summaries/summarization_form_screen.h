#pragma once

#include "core/date_time.h"
#include "screens/common/form_screen.h"
#include "screens/screen_context.h"
#include "ui/date_picker.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

namespace ui {
class Button;
class TextField;
} // namespace ui

// The summary request form: the kind of summary, a category ("All" for none) and the interval of days,
// from today to today at first. request() validates the two choices, then files the request with the
// interval's calendar days, the user's IANA zone and the choices; once the server has accepted it, it
// announces summaryUpdate and, if still shown, says "Summary request has been sent successfully!" and asks
// to be closed. A refused request says why in red (the daily maximum by the server's words) and keeps
// every choice. "Request" is disabled while a request is under way, so one press files one summary.
class SummarizationForm : public QWidget {
    Q_OBJECT
public:
    explicit SummarizationForm(ScreenContext& context, QWidget* parent = nullptr);

    QString summarizationType() const;
    QString category() const;
    DateTime intervalStart() const { return start_; }
    DateTime intervalEnd() const { return end_; }
    // The picked days, from the local midnight of the first to that of the last.
    void setInterval(const QDate& first, const QDate& last);
    // "yyyy-MM-dd", and " - yyyy-MM-dd" when the interval has two ends.
    QString intervalText() const;

    // Opens the range picker (window-modal, returns at once); a confirmed range becomes the interval.
    ui::DateRangePickerDialog* openIntervalPicker();
    ui::DateRangePickerDialog* intervalPicker() const { return picker_; }
    void request();
    bool isRequesting() const { return requesting_; }

    ui::TextField* typeField() const { return type_; }
    ui::TextField* categoryField() const { return category_; }
    ui::TextField* intervalField() const { return interval_; }

signals:
    void closeRequested();
    void requestingChanged(bool requesting);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRequesting(bool requesting);

    ScreenContext& context_;
    ui::TextField* type_;
    ui::TextField* category_;
    ui::TextField* interval_;
    DateTime start_, end_;
    QPointer<ui::DateRangePickerDialog> picker_;
    bool requesting_ = false;
};

// The request form's screen, opened over the window from the Summaries tab: the title bar "New Summary"
// with back, "Cancel" and "Request", and the form behind the sign-in paywall.
class SummarizationFormScreen : public FormScreen {
    Q_OBJECT
public:
    explicit SummarizationFormScreen(ScreenContext& context, QWidget* parent = nullptr);

    // Null until a session exists (the paywall builds the form then).
    SummarizationForm* form() const { return form_; }
    ui::Button* requestButton() const { return mainButton(); }

private:
    SummarizationForm* form_ = nullptr;
};
