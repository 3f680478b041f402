/*
 * Keeps pages in a vector whose last entry is on top, and changes that vector at once while an
 * overlay plays the change with two still pictures. A push or pop first finishes any running
 * transition, updates the entries and the visible page, then starts the new animation and reports
 * the current page. The animated value drives the overlay's progress, and its end leads to
 * finishTransition(), which hides the covered page and the overlay. Pages deleted from outside are
 * dropped through their destroyed() signal.
 */
#include "ui/navigation_stack.h"

#include "ui/animation.h"
#include "ui/theme.h"

#include <QPainter>

namespace ui {

// Paints the two pages' pictures while a transition runs, above the real pages.
class NavigationStack::Overlay : public QWidget {
public:
    explicit Overlay(QWidget* parent)
        : QWidget(parent) {
        hide();
    }

    // Taken by animate() and released again by finishTransition().
    QPixmap lower, upper;
    Transition transition = Transition::Scale;
    qreal progress = 0; // 1 = the upper page fully in place

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.fillRect(rect(), color(tokens::Background));
        const qreal t = progress;
        const qreal w = width();
        switch (transition) {
        case Transition::Slide:
            // The lower page moves less than the upper one: at a width of 400 and t = 0.5 it sits
            // at -60 while the upper one is at 200.
            p.drawPixmap(QPointF(-w * 0.3 * t, 0), lower);
            p.drawPixmap(QPointF(w * (1 - t), 0), upper);
            break;
        case Transition::Fade:
            p.drawPixmap(0, 0, lower);
            p.setOpacity(t);
            p.drawPixmap(0, 0, upper);
            break;
        case Transition::Scale:
        case Transition::None: {
            p.drawPixmap(0, 0, lower);
            // Grows from 0.9 to 1, so 0.95 halfway; the translations around it make the page grow
            // from its centre instead of its top left corner.
            const qreal scale = 0.9 + 0.1 * t;
            p.translate(rect().center());
            p.scale(scale, scale);
            p.translate(-rect().center());
            p.setOpacity(t);
            p.drawPixmap(0, 0, upper);
            break;
        }
        }
    }
};

NavigationStack::NavigationStack(QWidget* parent)
    : QWidget(parent)
    , overlay_(new Overlay(this))
    , progress_(new AnimatedValue(1, tokens::DurationMedium + 50, this)) {
    connect(progress_, &AnimatedValue::valueChanged, this, [this](qreal v) {
        overlay_->progress = v;
        overlay_->update();
    });
    connect(progress_, &AnimatedValue::finished, this, &NavigationStack::finishTransition);
}

// The pages die with the stack's QWidget part, after this class is gone: they must not call back.
NavigationStack::~NavigationStack() {
    for (const Entry& e : entries_)
        if (e.page)
            disconnect(e.page, &QObject::destroyed, this, &NavigationStack::forget);
}

QWidget* NavigationStack::currentPage() const {
    return entries_.empty() ? nullptr : entries_.back().page;
}

QWidget* NavigationStack::page(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return entries_[size_t(index)].page;
}

NavigationStack::Transition NavigationStack::transition(int index) const {
    if (index < 0 || index >= count())
        return Transition::None;
    return entries_[size_t(index)].transition;
}

bool NavigationStack::isAnimating() const {
    return progress_->running();
}

NavigationStack* NavigationStack::of(const QWidget* widget) {
    // Starts at the parent, so a stack asked about itself yields the one around it.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<NavigationStack*>(w))
            return stack;
    return nullptr;
}

void NavigationStack::push(QWidget* page, Transition transition) {
    if (!page)
        return;
    // Settles which page the previous transition still had to hide before the entries change.
    finishTransition();
    QWidget* below = currentPage();
    page->setParent(this);
    page->setAutoFillBackground(true);
    page->setGeometry(rect());
    entries_.push_back({page, transition});
    connect(page, &QObject::destroyed, this, &NavigationStack::forget);
    page->show();
    page->setFocus();
    overlay_->raise();
    // The first page has nothing below it and appears without a transition.
    if (below)
        animate(below, page, transition, true);
    emit currentPageChanged(page);
}

bool NavigationStack::pop() {
    if (count() < 2)
        return false;
    removeTopEntries(count() - 1);
    return true;
}

void NavigationStack::popToFirst() {
    if (count() > 1)
        removeTopEntries(1);
}

// Callers make sure that more than `keep` entries exist and that `keep` is at least 1, so the
// stack never empties here.
void NavigationStack::removeTopEntries(int keep) {
    finishTransition();
    QWidget* leaving = currentPage();
    // Read before the entry is popped, since it belongs to the page that leaves.
    const Transition transition = entries_.back().transition;
    while (count() > keep) {
        QWidget* page = entries_.back().page;
        entries_.pop_back();
        if (!page)
            continue;
        // The page has already left the entries, so its later deletion must not reach forget().
        disconnect(page, &QObject::destroyed, this, &NavigationStack::forget);
        // Pages between the top and the new top vanish at once; the leaving one is hidden only
        // after animate() has taken its picture.
        if (page != leaving)
            page->hide();
        page->deleteLater();
    }
    QWidget* top = currentPage();
    top->show();
    top->setFocus();
    if (leaving) {
        // The leaving page's picture plays the transition backwards over the page now on top.
        animate(top, leaving, transition, false);
        leaving->hide();
    }
    emit currentPageChanged(top);
}

// A page deleted by someone else leaves the stack; the page below it comes back into view.
void NavigationStack::forget(QObject* page) {
    // The QPointer may already read null when destroyed() is emitted, so comparing addresses alone
    // would miss the entry.
    auto gone = [page](const Entry& e) { return e.page == nullptr || e.page == page; };
    const bool wasTop = !entries_.empty() && gone(entries_.back());
    std::erase_if(entries_, gone);
    if (wasTop && currentPage()) {
        currentPage()->show();
        emit currentPageChanged(currentPage());
    }
}

// Going forward, `lower` is the page being covered and is hidden at the end, or at once without
// animation. Going back, it is the new top page and stays visible.
void NavigationStack::animate(QWidget* lower, QWidget* upper, Transition transition, bool forward) {
    if (!Animations::enabled() || transition == Transition::None) {
        if (forward)
            lower->hide();
        return;
    }
    overlay_->setGeometry(rect());
    overlay_->lower = lower->grab();
    overlay_->upper = upper->grab();
    overlay_->transition = transition;
    // Set before the overlay is shown, so its first frame matches the starting state: 0 for a
    // push, 1 for a pop.
    overlay_->progress = forward ? 0.0 : 1.0;
    hideWhenDone_ = forward ? lower : nullptr;
    overlay_->show();
    overlay_->raise();
    progress_->jumpTo(overlay_->progress);
    progress_->animateTo(forward ? 1.0 : 0.0);
}

void NavigationStack::finishTransition() {
    // Works in two passes when a transition is running: the jump to the target emits finished, and
    // the nested call, with nothing running any more, does the cleanup below.
    if (progress_->running()) {
        progress_->jumpTo(progress_->target()); // emits finished, which comes back here
        return;
    }
    // If the upper page was deleted during the transition, the covered page is current again and
    // must stay visible.
    if (hideWhenDone_ && hideWhenDone_ != currentPage())
        hideWhenDone_->hide();
    hideWhenDone_ = nullptr;
    overlay_->hide();
    overlay_->lower = QPixmap();
    overlay_->upper = QPixmap();
}

void NavigationStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Covered pages are resized too, so they already have the right size when they come back into
    // view.
    for (const Entry& e : entries_)
        if (e.page)
            e.page->setGeometry(rect());
    overlay_->setGeometry(rect());
}

} // namespace ui
