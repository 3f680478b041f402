/*
 * Describes the kit's painted widgets to assistive technology. kitFactory picks an interface class
 * by the exact class name Qt asks about, and the interfaces read their answers from the widget at
 * the time of the call. Tab items and painted texts have no widget, so their parent's interface
 * registers an interface for each on first request, keeps the id and deletes it when it is itself
 * destroyed. notifyNavItemChanged works the other way round and pushes a tab item's changes out as
 * events.
 */
#include "ui/accessibility.h"

#include "ui/app_bar.h"
#include "ui/bottom_nav_bar.h"
#include "ui/card.h"
#include "ui/chip.h"
#include "ui/message_bar_view.h"
#include "ui/painted_text_card.h"
#include "ui/spinner.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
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

    // The guarded pointer turns null once the bar is destroyed, and an index at or past the
    // current count names no item: with 4 tabs, index 3 is valid and 4 is not. The methods that
    // pass index_ to the bar check this first.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    // No QObject stands behind an item, so Qt cannot look this interface up by object; it is
    // reached through its registered id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        // The name is the only text an item has; a request for a description, value or help gets
        // an empty string.
        return isValid() && t == QAccessible::Name ? bar_->label(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect r = bar_->itemRect(index_);
        // itemRect is in the bar's own coordinates, while assistive technology expects screen
        // coordinates. Only the corner needs mapping; the size carries over.
        return {bar_->mapToGlobal(r.topLeft()), r.size()};
    }

    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            // Stops at the invalid flag, because the lines below would go through a null pointer
            // once the bar is gone.
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = bar_->currentIndex() == index_;
        s.focusable = true;
        // Keyboard focus sits on the bar widget, so an item counts as focused only while the bar
        // has it and its focus index is this one. Selection is separate: with tab 0 current and
        // the focus index on 2, item 0 is selected and item 2 focused.
        s.focused = bar_->hasFocus() && bar_->focusIndex() == index_;
        s.invisible = !bar_->isVisible();
        s.disabled = !bar_->isEnabled();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action base lies at another address than the start of the object,
        // and the caller turns the void pointer straight back into that base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (isValid() && name == pressAction()) {
            bar_->chooseItem(index_);
        }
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
    // Qt's cache holds the registered interfaces under their ids, so the items would outlive the
    // bar's interface if they were not deleted here.
    ~NavBarAccessible() override {
        for (QAccessible::Id id : ids_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return bar()->count(); }

    QAccessibleInterface* child(int index) const override {
        // childAt and focusChild pass the bar's index on unchecked and rely on this test to turn
        // one out of range into null.
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Item i keeps its id at ids_[i], so the list grows without gaps: a first request for item
        // 2 registers items 0, 1 and 2. Later requests return the same pointers, which
        // indexOfChild needs because it compares pointers.
        while (int(ids_.size()) <= index) {
            ids_.push_back(
                QAccessible::registerAccessibleInterface(new NavItemAccessible(bar(), int(ids_.size()))));
        }
        return QAccessible::accessibleInterface(ids_[size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < ids_.size(); ++i) {
            if (QAccessible::accessibleInterface(ids_[i]) == child) {
                return int(i);
            }
        }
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
    // Mutable because child() is const in Qt's interface, yet registers items on first use.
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
        // A name set on the widget wins; the chip's own text is only the fallback.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return chip()->text();
        }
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
        if (interactive()) {
            // Press goes ahead of Qt's own actions and remove after them. A closable chip that
            // takes no focus offers remove without press.
            names.prepend(pressAction());
        }
        if (chip()->isClosable()) {
            names << removeActionName();
        }
        return names;
    }
    void doAction(const QString& name) override {
        // Each name is accepted only under the condition that lists it in actionNames. Whatever
        // fails both tests, such as a press sent to a label chip or Qt's focus action, is left to
        // the base class.
        if (name == pressAction() && interactive()) {
            chip()->click();
        } else if (name == removeActionName() && chip()->isClosable()) {
            chip()->requestClose();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    Chip* chip() const { return static_cast<Chip*>(widget()); }
    // The focus policy decides whether a chip is interactive. Role, selectable state and press
    // action all depend on it, so a change of policy changes all three together.
    bool interactive() const { return chip()->focusPolicy() != Qt::NoFocus; }
};

// A surface grouping its content; named by the screen when the card has a title.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(QWidget* card)
        : QAccessibleWidget(card, QAccessible::Grouping) {}
};

// One painted text of a card, read like a label whose text the user can select: its text interface gives
// the text as shown and the selection in it. A link text is a link with a press action. The card's
// interface creates and owns these.
class PaintedTextAccessible : public QAccessibleInterface,
                              public QAccessibleTextInterface,
                              public QAccessibleActionInterface {
public:
    PaintedTextAccessible(PaintedTextCard* card, int index)
        : card_(card)
        , index_(index) {}

    // As with a tab item, the card may be gone or may now have too few texts for this index.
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
        if (!isValid()) {
            return {};
        }
        const QRect r = card_->paintedTextRect(index_);
        return {card_->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override {
        // Asked on each call, so a text that becomes a link, or stops being one, changes its role
        // and its linked state together.
        return isValid() && card_->isLink(index_) ? QAccessible::Link : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invalid = !isValid();
        s.linked = isValid() && card_->isLink(index_);
        // With the card gone there is nothing to ask, so the text counts as invisible as well as
        // invalid.
        s.invisible = !card_ || !card_->isVisible();
        s.selectableText = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        // The object has the action base in any case, but it is handed out only for a link;
        // otherwise plain text would offer a press action too.
        if (type == QAccessible::ActionInterface && isValid() && card_->isLink(index_)) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    // QAccessibleActionInterface, for a link only.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            card_->activateLink(index_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // QAccessibleTextInterface: one selection at most, in the text as shown.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // The offsets are already zero here, so a caller asking for a selection that does not
        // exist reads an empty range. Below, min and max put a backward selection in order: anchor
        // 9 and cursor 4 give 4 to 9.
        if (selectionIndex != 0 || !selects()) {
            return;
        }
        *startOffset = std::min(card_->selectionAnchor(), card_->selectionCursor());
        *endOffset = std::max(card_->selectionAnchor(), card_->selectionCursor());
    }
    int selectionCount() const override {
        // An anchor equal to the cursor is a bare caret and does not count as a selection.
        return selects() && card_->selectionAnchor() != card_->selectionCursor() ? 1 : 0;
    }
    // There is room for one selection only, so adding one replaces the current one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0 && selects()) {
            // Both ends move to the cursor, which empties the selection and leaves the caret where
            // it was.
            card_->setSelection(index_, card_->selectionCursor(), card_->selectionCursor());
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        // Unlike removeSelection, this does not require the selection to be in this text already:
        // it is also the way to bring the card's selection over from another text.
        if (selectionIndex == 0 && isValid()) {
            card_->setSelection(index_, startOffset, endOffset);
        }
    }
    // The caret belongs to the card, so a text that does not hold the selection reports 0.
    int cursorPosition() const override { return selects() ? card_->selectionCursor() : 0; }
    void setCursorPosition(int position) override {
        if (isValid()) {
            card_->setSelection(index_, position, position);
        }
    }
    QString text(int startOffset, int endOffset) const override {
        // The end offset is exclusive: 2 and 7 give five characters, those at 2 to 6.
        return shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Reports the whole text as one run without attributes, so a client that steps from run to run
    // by the end offset is done after one step.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    // The card keeps a single selection for all its texts, and selectionText() tells which text it
    // is in. Without this test each text would claim the same offsets.
    bool selects() const { return isValid() && card_->selectionText() == index_; }
    // The offsets of the text interface count characters of this string, not of the paintedText()
    // used as the name. Keep both ends of an offset calculation on the shown text.
    QString shown() const { return isValid() ? card_->shownText(index_) : QString(); }

    QPointer<PaintedTextCard> card_;
    int index_;
};

// A card that paints its texts: a grouping of those texts, then its child widgets.
class PaintedTextCardAccessible : public QAccessibleWidget {
public:
    explicit PaintedTextCardAccessible(PaintedTextCard* card)
        : QAccessibleWidget(card, QAccessible::Grouping) {}
    ~PaintedTextCardAccessible() override {
        for (QAccessible::Id id : ids_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // Texts come first, then the child widgets. With 3 texts and 2 widgets there are 5 children: 0
    // to 2 are texts, and index 4 is the base class's child 1.
    int childCount() const override { return texts() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        if (index >= texts()) {
            return QAccessibleWidget::child(index - texts());
        }
        // Grows without gaps like the tab bar's list, so entry i stands for text i. The list never
        // shrinks: if the card later has fewer texts, the surplus entries stay registered and
        // report themselves invalid.
        while (int(ids_.size()) <= index) {
            ids_.push_back(QAccessible::registerAccessibleInterface(
                new PaintedTextAccessible(card(), int(ids_.size()))));
        }
        return QAccessible::accessibleInterface(ids_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < ids_.size(); ++i) {
            if (QAccessible::accessibleInterface(ids_[i]) == child) {
                return int(i);
            }
        }
        // The base class counts widgets only, so its index is shifted past the texts. Its -1 has
        // to be kept out of the shift: with 3 texts it would become 2, the index of a text.
        const int widget = QAccessibleWidget::indexOfChild(child);
        return widget < 0 ? -1 : texts() + widget;
    }

private:
    PaintedTextCard* card() const { return static_cast<PaintedTextCard*>(widget()); }
    int texts() const { return card()->paintedTextCount(); }
    mutable std::vector<QAccessible::Id> ids_;
};

// Offers the bar as a tool bar, named by its title unless a name was set on the widget.
class AppBarAccessible : public QAccessibleWidget {
public:
    explicit AppBarAccessible(AppBar* bar)
        : QAccessibleWidget(bar, QAccessible::ToolBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<AppBar*>(widget())->title();
        }
        return QAccessibleWidget::text(t);
    }
};

// Indeterminate progress: busy, with no value to read.
class SpinnerAccessible : public QAccessibleWidget {
public:
    explicit SpinnerAccessible(Spinner* spinner)
        : QAccessibleWidget(spinner, QAccessible::ProgressBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            // The context is written out because this class is no QObject and has no tr() of its
            // own.
            return QCoreApplication::translate("ui::Spinner", "Loading");
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = true;
        return s;
    }
};

// The message itself is the name. Unlike in the chip, the app bar and the spinner, a name set on
// the widget is not consulted.
class MessageBarAccessible : public QAccessibleWidget {
public:
    explicit MessageBarAccessible(MessageBarView* view)
        : QAccessibleWidget(view, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return static_cast<MessageBarView*>(widget())->text();
        }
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

// The program itself. Qt leaves popup windows out of the application's children, so an open menu (the
// account menu, a card's context menu) would be missing from the tree exactly while the user is in it:
// each menu that shows is listed after the program's windows, as toolkits that list their popups do.
class ApplicationAccessible : public QAccessibleApplication {
public:
    // Open menus are collected anew on every call, so a child index holds only until a menu opens
    // or closes.
    int childCount() const override { return QAccessibleApplication::childCount() + int(openMenus().size()); }

    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows) {
            return QAccessibleApplication::child(index);
        }
        const QList<QMenu*> menus = openMenus();
        // With 2 windows and 1 open menu, index 2 is the menu and index 3 gives null.
        return index - windows < menus.size()
                   ? QAccessible::queryAccessibleInterface(menus.at(index - windows))
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const int window = QAccessibleApplication::indexOfChild(child);
        // A null child has to leave here, because the next step calls object() on it.
        if (window >= 0 || !child) {
            return window;
        }
        // An object that is not a menu casts to null, which is never in the list, so the result is
        // -1.
        const qsizetype menu = openMenus().indexOf(qobject_cast<QMenu*>(child->object()));
        return menu < 0 ? -1 : QAccessibleApplication::childCount() + int(menu);
    }

private:
    static QList<QMenu*> openMenus() {
        QList<QMenu*> menus;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // A closed menu can still be among the top-level widgets; the visibility test keeps it
            // out.
            if (auto* menu = qobject_cast<QMenu*>(window); menu && menu->isVisible()) {
                menus << menu;
            }
        }
        return menus;
    }
};

QAccessibleInterface* kitFactory(const QString& className, QObject* object) {
    // The cast makes sure this is a widget application, since the interface lists QApplication's
    // top-level widgets.
    if (object == qApp && qobject_cast<QApplication*>(object)) {
        return new ApplicationAccessible;
    }
    // Matched on the exact class: queryAccessibleInterface walks from the most derived class upwards,
    // so a subclass (a screen's section built on a card) still finds its kit base here.
    if (className == QLatin1String("ui::BottomNavBar")) {
        // This cast, like those below, rests on the name match alone, so name and type must be
        // changed together. The name includes the namespace, as the meta-object spells it.
        return new NavBarAccessible(static_cast<BottomNavBar*>(object));
    }
    if (className == QLatin1String("ui::Chip")) {
        return new ChipAccessible(static_cast<Chip*>(object));
    }
    if (className == QLatin1String("ui::PaintedTextCard")) {
        return new PaintedTextCardAccessible(static_cast<PaintedTextCard*>(object));
    }
    if (className == QLatin1String("ui::Card")) {
        return new CardAccessible(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String("ui::AppBar")) {
        return new AppBarAccessible(static_cast<AppBar*>(object));
    }
    if (className == QLatin1String("ui::Spinner")) {
        return new SpinnerAccessible(static_cast<Spinner*>(object));
    }
    if (className == QLatin1String("ui::MessageBarView")) {
        return new MessageBarAccessible(static_cast<MessageBarView*>(object));
    }
    // Reached only by widgets no more specific interface claimed on the way up from their class.
    if (className == QLatin1String("QWidget")) {
        return new PlainWidgetAccessible(static_cast<QWidget*>(object));
    }
    // Null sends Qt on to the other factories and then to the base class of the widget.
    return nullptr;
}

} // namespace

void installAccessibleFactory() {
    // The static is initialised once, so widgets can call this from every constructor and only the
    // first call installs. Qt asks the last installed factory first, which lets the plain QWidget
    // case above come before Qt's own answer.
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// ChipAccessible both lists and recognises the remove action through this function, so the two
// strings agree in any one language.
QString removeActionName() {
    return QCoreApplication::translate("ui::Chip", "Remove");
}

bool isEnterKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

void notifyNavItemChanged(BottomNavBar* bar, int index, bool focused) {
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* barInterface = QAccessible::queryAccessibleInterface(bar);
    QAccessibleInterface* item = barInterface ? barInterface->child(index) : nullptr;
    // Covers an index outside the bar's range as well as a bar without an interface.
    if (!item) {
        return;
    }
    // One call sends one kind of event, so a step that moves both focus and selection takes two
    // calls.
    if (focused) {
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        return;
    }
    // The event says which flags changed, not their new values; a listener reads those from
    // state(). The same event therefore fits an item that gained the selection and one that lost
    // it.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace ui
