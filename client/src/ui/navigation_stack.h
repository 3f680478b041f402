#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace ui {

class AnimatedValue;

// A stack of full-size pages: push() puts a page on top (the stack owns it from then on), pop()
// removes the top page and deletes it. The bookkeeping is synchronous; only the picture of the change
// is animated (scale, horizontal slide or fade). With animations off the change shows at once.
class NavigationStack : public QWidget {
    Q_OBJECT
public:
    enum class Transition { None, Scale, Slide, Fade };

    explicit NavigationStack(QWidget* parent = nullptr);
    ~NavigationStack() override;

    // Takes ownership of `page` and shows it on top.
    void push(QWidget* page, Transition transition = Transition::Scale);
    // Removes the top page with the reverse of its push transition and deletes it (deleteLater, so a
    // page may pop itself from its own slot). The first page is never popped; returns false then.
    bool pop();
    // Pops every page above the first one.
    void popToFirst();

    int count() const { return int(entries_.size()); }
    QWidget* currentPage() const;
    QWidget* page(int index) const;
    // How the page at `index` was pushed (None for the first page or an index out of range).
    Transition transition(int index) const;
    bool isAnimating() const;

    // The nearest stack that holds `widget` (directly or through its ancestors), or nullptr.
    static NavigationStack* of(const QWidget* widget);

signals:
    void currentPageChanged(QWidget* page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> page;
        Transition transition;
    };
    class Overlay;

    void removeTopEntries(int keep);
    void forget(QObject* page);
    void animate(QWidget* lower, QWidget* upper, Transition transition, bool forward);
    void finishTransition();

    std::vector<Entry> entries_;
    Overlay* overlay_;
    AnimatedValue* progress_;
    QPointer<QWidget> hideWhenDone_;
};

} // namespace ui
