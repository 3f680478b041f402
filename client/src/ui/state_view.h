#pragma once

#include "ui/styles.h"

#include <QWidget>

class QLabel;
class QStackedLayout;

namespace ui {

class Button;
class Spinner;

// One area that shows its content or what stands in for it while there is none: a spinner while
// loading, a short text (or a widget of the screen's own) when there is nothing to show, or an error
// text with a "Retry" button, which emits retryRequested(). Screens load into one of these instead of
// stacking spinners and pages by hand.
//
// With setKeepContentWhileLoading(true), a reload shows the spinner over the dimmed content instead of
// replacing it, so a list does not flash empty each time it refreshes.
class StateView : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Empty, Error, Content };

    explicit StateView(QWidget* parent = nullptr);

    // The view takes ownership; a previous content or empty view is deleted.
    void setContent(QWidget* content);
    void setEmptyView(QWidget* view);
    void setEmptyText(const QString& text);
    // A line under the spinner ("Redirecting ..."); none by default.
    void setLoadingText(const QString& text);
    void setKeepContentWhileLoading(bool keep);
    void setStateViewStyle(const StateViewStyle& style);

    void showLoading();
    void showEmpty();
    void showError(const QString& message);
    void showContent();

    State state() const { return state_; }
    QWidget* content() const { return content_; }
    QString errorText() const;
    QString emptyText() const;
    QString loadingText() const;
    Button* retryButton() const { return retry_; }

signals:
    void retryRequested();
    // Each time the view shows a state, also the same one again (a reload shows Loading anew).
    void stateChanged(ui::StateView::State state);

private:
    class Backdrop;

    void enter(State state);
    QWidget* pageFor(State state) const;
    void applyStyle();

    StateViewStyle style_;
    QStackedLayout* pages_;
    QWidget* loadingPage_;
    Backdrop* backdrop_;
    QWidget* errorPage_;
    QLabel* errorLabel_;
    Button* retry_;
    QLabel* emptyLabel_;
    QWidget* emptyView_;
    QWidget* content_ = nullptr;
    State state_ = State::Loading;
    bool keepContent_ = false;
};

} // namespace ui
