#include "ui/accessibility.h"

#include "ui/app_bar.h"
#include "ui/bottom_nav_bar.h"
#include "ui/card.h"
#include "ui/chip.h"
#include "ui/message_bar_view.h"
#include "ui/painted_text_card.h"
#include "ui/spinner.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <vector>

namespace ui {
namespace {

// One item of the tab bar: it has no widget of its own, so the bar's interface creates and owns these.
class NavItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    NavItemAccessible(BottomNavBar* bar, int index)
        : bar_(bar)
        , index_(index) {}

    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        return isValid() && t == QAccessible::Name ? bar_->label(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = bar_->itemRect(index_);
        return {bar_->mapToGlobal(r.topLeft()), r.size()};
    }

    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = bar_->currentIndex() == index_;
        s.focusable = true;
        s.focused = bar_->hasFocus() && bar_->focusIndex() == index_;
        s.invisible = !bar_->isVisible();
        s.disabled = !bar_->isEnabled();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (isValid() && name == pressAction())
            bar_->chooseItem(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<BottomNavBar> bar_;
    int index_;
};

// The tab bar as a page tab list whose children are its items.
class NavBarAccessible : public QAccessibleWidget {
public:
    explicit NavBarAccessible(BottomNavBar* bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~NavBarAccessible() override {
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count(); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        while (int(ids_.size()) <= index)
            ids_.push_back(
                QAccessible::registerAccessibleInterface(new NavItemAccessible(bar(), int(ids_.size()))));
        return QAccessible::accessibleInterface(ids_[size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return int(i);
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        return child(bar()->indexAt(bar()->mapFromGlobal(QPoint(x, y))));
    }

    QAccessibleInterface* focusChild() const override {
        return bar()->hasFocus() ? child(bar()->focusIndex()) : nullptr;
    }

private:
    BottomNavBar* bar() const { return static_cast<BottomNavBar*>(widget()); }
    mutable std::vector<QAccessible::Id> ids_;
};

// A chip someone listens to is a button, pressed to choose it and, when closable, with a remove action;
// any other chip is a label.
class ChipAccessible : public QAccessibleWidget {
public:
    explicit ChipAccessible(Chip* chip)
        : QAccessibleWidget(chip) {}

    QAccessible::Role role() const override {
        return interactive() ? QAccessible::Button : QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return chip()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = interactive();
        s.selected = chip()->isSelected();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (interactive())
            names.prepend(pressAction());
        if (chip()->isClosable())
            names << removeActionName();
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && interactive())
            chip()->click();
        else if (name == removeActionName() && chip()->isClosable())
            chip()->requestClose();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    Chip* chip() const { return static_cast<Chip*>(widget()); }
    bool interactive() const { return chip()->focusPolicy() != Qt::NoFocus; }
};

// A surface grouping its content; named by the screen when the card has a title.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(QWidget* card)
        : QAccessibleWidget(card, QAccessible::Grouping) {}
};

// One painted text of a card, read like a label. The card's interface creates and owns these.
class PaintedTextAccessible : public QAccessibleInterface {
public:
    PaintedTextAccessible(PaintedTextCard* card, int index)
        : card_(card)
        , index_(index) {}

    bool isValid() const override { return card_ && index_ < card_->paintedTextCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return card_ ? card_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(card_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return isValid() && t == QAccessible::Name ? card_->paintedText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = card_->paintedTextRect(index_);
        return {card_->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invalid = !isValid();
        s.invisible = !card_ || !card_->isVisible();
        s.selectableText = true;
        return s;
    }

private:
    QPointer<PaintedTextCard> card_;
    int index_;
};

// A card that paints its texts: a grouping of those texts, then its child widgets.
class PaintedTextCardAccessible : public QAccessibleWidget {
public:
    explicit PaintedTextCardAccessible(PaintedTextCard* card)
        : QAccessibleWidget(card, QAccessible::Grouping) {}
    ~PaintedTextCardAccessible() override {
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return texts() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (index >= texts())
            return QAccessibleWidget::child(index - texts());
        while (int(ids_.size()) <= index)
            ids_.push_back(QAccessible::registerAccessibleInterface(
                new PaintedTextAccessible(card(), int(ids_.size()))));
        return QAccessible::accessibleInterface(ids_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return int(i);
        const int widget = QAccessibleWidget::indexOfChild(child);
        return widget < 0 ? -1 : texts() + widget;
    }

private:
    PaintedTextCard* card() const { return static_cast<PaintedTextCard*>(widget()); }
    int texts() const { return card()->paintedTextCount(); }
    mutable std::vector<QAccessible::Id> ids_;
};

class AppBarAccessible : public QAccessibleWidget {
public:
    explicit AppBarAccessible(AppBar* bar)
        : QAccessibleWidget(bar, QAccessible::ToolBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<AppBar*>(widget())->title();
        return QAccessibleWidget::text(t);
    }
};

// Indeterminate progress: busy, with no value to read.
class SpinnerAccessible : public QAccessibleWidget {
public:
    explicit SpinnerAccessible(Spinner* spinner)
        : QAccessibleWidget(spinner, QAccessible::ProgressBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return QCoreApplication::translate("ui::Spinner", "Loading");
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = true;
        return s;
    }
};

class MessageBarAccessible : public QAccessibleWidget {
public:
    explicit MessageBarAccessible(MessageBarView* view)
        : QAccessibleWidget(view, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<MessageBarView*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// A plain widget that is a top-level window (the main window's root, the capture form) is a window to
// assistive technology rather than an anonymous pane; Qt only says so for its own window classes. Asked
// each time: a widget is often created on its own and put into a layout later.
class PlainWidgetAccessible : public QAccessibleWidget {
public:
    explicit PlainWidgetAccessible(QWidget* widget)
        : QAccessibleWidget(widget) {}
    QAccessible::Role role() const override {
        return widget()->isWindow() ? QAccessible::Window : QAccessibleWidget::role();
    }
};

QAccessibleInterface* kitFactory(const QString& className, QObject* object) {
    // Matched on the exact class: queryAccessibleInterface walks from the most derived class upwards,
    // so a subclass (a screen's section built on a card) still finds its kit base here.
    if (className == QLatin1String("ui::BottomNavBar"))
        return new NavBarAccessible(static_cast<BottomNavBar*>(object));
    if (className == QLatin1String("ui::Chip"))
        return new ChipAccessible(static_cast<Chip*>(object));
    if (className == QLatin1String("ui::PaintedTextCard"))
        return new PaintedTextCardAccessible(static_cast<PaintedTextCard*>(object));
    if (className == QLatin1String("ui::Card"))
        return new CardAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String("ui::AppBar"))
        return new AppBarAccessible(static_cast<AppBar*>(object));
    if (className == QLatin1String("ui::Spinner"))
        return new SpinnerAccessible(static_cast<Spinner*>(object));
    if (className == QLatin1String("ui::MessageBarView"))
        return new MessageBarAccessible(static_cast<MessageBarView*>(object));
    // Reached only by widgets no more specific interface claimed on the way up from their class.
    if (className == QLatin1String("QWidget"))
        return new PlainWidgetAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString removeActionName() {
    return QCoreApplication::translate("ui::Chip", "Remove");
}

bool isEnterKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

void notifyNavItemChanged(BottomNavBar* bar, int index, bool focused) {
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* barInterface = QAccessible::queryAccessibleInterface(bar);
    QAccessibleInterface* item = barInterface ? barInterface->child(index) : nullptr;
    if (!item)
        return;
    if (focused) {
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        return;
    }
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace ui
