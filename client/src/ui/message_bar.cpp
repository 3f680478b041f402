/*
 * Shows one message at a time near the bottom of a window until a single-shot timer hides it. The
 * static entry point looks for a manager among the window's direct children and creates it there
 * if missing, so no separate registry is needed and the manager goes with its window. Showing a
 * message clears the previous one, then sets, places and reveals the view before starting the
 * timer. An event filter on the window repeats the placing on every resize.
 */
#include "ui/message_bar.h"

#include "ui/message_bar_view.h"
#include "ui/theme.h"

#include <QEvent>
#include <QWidget>

namespace ui {

void MessageBar::show(QWidget* originScreen, const QString& text, MessageKind kind) {
    if (!originScreen)
        return;
    MessageBarManager::of(originScreen->window())->show(originScreen, text, kind);
}

MessageBarManager* MessageBarManager::find(const QWidget* window) {
    if (!window)
        return nullptr;
    // A dialog can be a child of this window and have a manager of its own; searching direct
    // children only keeps that one from being found here.
    return window->findChild<MessageBarManager*>(QString(), Qt::FindDirectChildrenOnly);
}

MessageBarManager* MessageBarManager::of(QWidget* window) {
    if (auto* existing = find(window))
        return existing;
    return new MessageBarManager(window);
}

MessageBarManager::MessageBarManager(QWidget* window)
    : QObject(window)
    , window_(window)
    , view_(new MessageBarView(window))
    , style_(MessageBarStyle::defaults()) {
    timer_.setSingleShot(true);
    timer_.setInterval(style_.durationMs);
    connect(&timer_, &QTimer::timeout, this, &MessageBarManager::expire);
    window_->installEventFilter(this);
}

void MessageBarManager::show(QWidget* originScreen, const QString& text, MessageKind kind) {
    // A message for a screen that is no longer on view would be about something the user left.
    if (!originScreen || !originScreen->isVisible() || originScreen->window() != window_)
        return;
    dismiss();
    kind_ = kind;
    origin_ = originScreen;
    view_->setMessage(text, kind == MessageKind::Success ? style_.success : style_.error);
    // Has to follow setMessage(), because the size is measured from the view's current text.
    place();
    view_->appear();
    timer_.start();
}

void MessageBarManager::dismiss() {
    timer_.stop();
    view_->hide();
    origin_ = nullptr;
}

bool MessageBarManager::isShowing() const {
    // isHidden() reads the view's own flag, so a message still counts as showing while the window
    // itself is hidden.
    return !view_->isHidden();
}

QString MessageBarManager::text() const {
    return isShowing() ? view_->text() : QString();
}

void MessageBarManager::setBottomInset(int pixels) {
    bottomInset_ = pixels;
    place();
}

void MessageBarManager::place() {
    const int maxWidth = window_->width() - 2 * tokens::SpaceL;
    const QSize size = view_->sizeFor(maxWidth);
    const int x = (window_->width() - size.width()) / 2;
    // For example, a window 800 high with an inset of 50, a margin of 20 and a bar 60 high puts
    // the top at 670.
    const int y = window_->height() - bottomInset_ - style_.bottomMargin - size.height();
    view_->setGeometry(x, y, size.width(), size.height());
}

bool MessageBarManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

} // namespace ui
