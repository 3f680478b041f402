#pragma once

#include "ui/styles.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace ui {

class MessageBarView;

enum class MessageKind { Success, Error };

// The message bar: a green or red message at the bottom of a window for four seconds. A screen asks for
// it while it is shown; the message then belongs to the window and stays its four seconds even when the
// screen closes right after (a form that saves, says so and closes).
class MessageBar {
public:
    // Shows `text` in the window of `originScreen`, replacing any message there. Nothing is shown when
    // the origin is gone or hidden at the time of the call.
    static void show(QWidget* originScreen, const QString& text, MessageKind kind);
};

// One per window, created on first use as a child of that window; owns the bar and its timer.
class MessageBarManager : public QObject {
    Q_OBJECT
public:
    // The window's manager, created when missing.
    static MessageBarManager* of(QWidget* window);
    // The window's manager, or nullptr when none was created yet.
    static MessageBarManager* find(const QWidget* window);

    void show(QWidget* originScreen, const QString& text, MessageKind kind);
    void dismiss();
    // What the timer runs when the display time is over.
    void expire() { dismiss(); }

    bool isShowing() const;
    QString text() const;
    MessageKind kind() const { return kind_; }
    // The screen that asked for the current message; null once it is gone.
    QWidget* origin() const { return origin_; }
    const QTimer& timer() const { return timer_; }
    MessageBarView* view() const { return view_; }
    // Lifts the bar above something at the window's bottom edge (a tab bar).
    void setBottomInset(int pixels);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MessageBarManager(QWidget* window);
    void place();

    QWidget* window_;
    QPointer<QWidget> origin_;
    MessageBarView* view_;
    QTimer timer_;
    MessageKind kind_ = MessageKind::Success;
    MessageBarStyle style_;
    int bottomInset_ = 0;
};

} // namespace ui
