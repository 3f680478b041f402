// What assistive technology reads from the kit's widgets (role, name, value, states, actions), and that
// every control can be reached and used from the keyboard with a visible focus ring.
#include "ui/accessibility.h"
#include "ui/alert_dialog.h"
#include "ui/animation.h"
#include "ui/app_bar.h"
#include "ui/bottom_nav_bar.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/chip.h"
#include "ui/date_picker.h"
#include "ui/icon_button.h"
#include "ui/message_bar_view.h"
#include "ui/spinner.h"
#include "ui/switch.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/time_picker.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <functional>

using namespace ui;

namespace {

// Builds a widget inside `host` and returns the object whose interface the row checks.
using Make = std::function<QObject*(QWidget& host)>;

// Puts a widget into the host's layout and gives it back under its own type, so a row can go on
// configuring it. The host must already have a layout, which init() sees to, and it owns the
// widget from here on.
template <class W>
W* add(QWidget& host, W* widget) {
    widget->setParent(&host);
    host.layout()->addWidget(widget);
    return widget;
}

// "name" must be set, "!name" must not.
bool stateHolds(const QAccessible::State& s, QString name) {
    // "!checked" gives wanted = false and the name "checked", so the row holds when s.checked is
    // 0.
    const bool wanted = !name.startsWith(u'!');
    if (!wanted)
        name.remove(0, 1);
    const std::map<QString, bool> states{
        {"checkable", s.checkable}, {"checked", s.checked},       {"focusable", s.focusable},
        {"focused", s.focused},     {"selectable", s.selectable}, {"selected", s.selected},
        {"editable", s.editable},   {"readOnly", s.readOnly},     {"busy", s.busy},
        {"disabled", s.disabled},
    };
    // A name that is not in the table fails with or without "!", so a misspelt state in a row
    // cannot pass unnoticed.
    const auto it = states.find(name);
    return it != states.end() && it->second == wanted;
}

// Pixels of the focus ring's colour (allowing for antialiasing) in a picture of the widget.
int ringPixels(QWidget& widget) {
    // grab() paints the widget and its children into a pixmap. The count is in device pixels, so
    // it grows with the screen's scale factor.
    const QImage image = widget.grab().toImage();
    const QColor target = color(tokens::FocusRing);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Each channel may be up to 11 away from the target: a target red of 100 accepts 89 to
            // 111. All three channels must match for the pixel to count.
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - target.red()) < 12 && qAbs(c.green() - target.green()) < 12 &&
                qAbs(c.blue() - target.blue()) < 12)
                ++count;
        }
    return count;
}

// A program's own top-level widget, like the main window's root.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace

// Lets the test tables hold a Make in a column and QFETCH read it back. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Make)

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any row. The theme goes on first so that widgets are built under it, and
    // animations are off so that no check meets a transition halfway.
    void initTestCase() {
        applyTheme(*qApp);
        Animations::setEnabled(false);
    }

    // Runs before every row of every test, so no widget, focus or window state carries over from
    // the row before.
    void init() {
        host_ = std::make_unique<QWidget>();
        // A layout constructed with a widget as its parent installs itself there, which is what
        // add() relies on.
        new QHBoxLayout(host_.get());
        host_->resize(900, 200);
    }
    // Destroys everything the row parented to the host, including dialogs and windows that are not
    // in its layout.
    void cleanup() { host_.reset(); }

    void describesEachWidget_data();
    void describesEachWidget();
    void dropdownIsLabelled();
    void navBarItemsArePageTabs();
    void openMenuIsInTheTree();
    void chipActions();
    void keyboardActivates_data();
    void keyboardActivates();
    void tabReachesEveryControl();
    void focusRingShows_data();
    void focusRingShows();

private:
    // Owner of all that a row builds. It is replaced for each row, so no pointer into it may be
    // kept between rows.
    std::unique_ptr<QWidget> host_;
    // Sum of what the keys set off in keyboardActivates(). Different weights tell the signals
    // apart: 1 for a plain activation, 10 for a chip's close, 100 plus the index for a tab.
    int fired_ = 0;
};

// Each row builds one object and says what its accessible interface must report. An empty literal
// "" arrives as an empty but non-null string and so demands empty text, while QString() is null
// and skips the check.
void TestAccessibility::describesEachWidget_data() {
    QTest::addColumn<Make>("make");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description"); // null: not checked (Qt falls back to the tooltip)
    QTest::addColumn<QString>("value");       // null: not checked
    // Names as stateHolds() reads them. States left out of a row are not checked, and an empty
    // list checks none.
    QTest::addColumn<QStringList>("states");

    QTest::newRow("button") << Make([](QWidget& h) { return add(h, new Button("Save", ButtonKind::Raised)); })
                            << int(QAccessible::Button) << "Save"
                            << "" << QString() << QStringList{"focusable", "!checkable"};
    // The tooltip set after construction must replace "Delete" as the name. The description stays
    // unchecked, because Qt's fallback would return the same tooltip.
    QTest::newRow("icon button named by its tooltip, also a later one") << Make([](QWidget& h) {
        auto* b = add(h, new IconButton("delete", "Delete"));
        b->setToolTip("Delete highlight");
        return b;
    }) << int(QAccessible::Button) << "Delete highlight" << QString() << QString()
                                                                        << QStringList{"focusable"};
    // A switch is announced as a check box, so its on and off positions are read from the
    // checkable and checked states.
    QTest::newRow("switch on") << Make([](QWidget& h) {
        auto* s = add(h, new Switch);
        s->setAccessibleName("Daily e-mail");
        s->setChecked(true);
        return s;
    }) << int(QAccessible::CheckBox)
                               << "Daily e-mail"
                               << "" << QString() << QStringList{"checkable", "checked", "focusable"};
    // Without an accessible name the switch reports an empty one and makes none up.
    QTest::newRow("switch off") << Make([](QWidget& h) { return add(h, new Switch); })
                                << int(QAccessible::CheckBox) << ""
                                << "" << QString() << QStringList{"checkable", "!checked"};
    // The row returns the inner editor and not the field, since the editor is what takes the
    // focus. It shows that the field's label and text reach that inner widget.
    QTest::newRow("text field: editor named by the label") << Make([](QWidget& h) {
        auto* f = add(h, new TextField);
        f->setLabel("Source (Optional)");
        f->setText("example.org");
        return f->editor();
    }) << int(QAccessible::EditableText) << "Source (Optional)"
                                                           << ""
                                                           << "example.org"
                                                           << QStringList{"editable", "focusable"};
    // The error is read as the editor's description, next to the name from the label. The value is
    // "" here, so the error must not show up as typed text.
    QTest::newRow("text field with an error") << Make([](QWidget& h) {
        auto* f = add(h, new TextField);
        f->setLabel("Email");
        f->setErrorText("Enter a valid e-mail address");
        return f->editor();
    }) << int(QAccessible::EditableText) << "Email"
                                              << "Enter a valid e-mail address"
                                              << "" << QStringList{"editable"};
    // The hint ends in dots and the accessible label does not, so the expected name proves that
    // the label is used and not the hint.
    QTest::newRow("text field without a label: editor named by its accessible label")
        << Make([](QWidget& h) {
               auto* f = add(h, new TextField);
               f->setHint("Search summaries...");
               f->setAccessibleLabel("Search summaries");
               f->setErrorText("Too long"); // describing the editor again keeps its name
               return f->editor();
           })
        << int(QAccessible::EditableText) << "Search summaries"
        << "Too long"
        << "" << QStringList{"editable"};
    // The line break must survive in the value, so both lines of the text are readable.
    QTest::newRow("multi-line text field") << Make([](QWidget& h) {
        auto* f = add(h, new TextField(TextField::Variant::Borderless, 1, 3));
        f->setLabel("Comment (Optional)");
        f->setText("first\nsecond");
        return f->editor();
    }) << int(QAccessible::EditableText) << "Comment (Optional)"
                                           << ""
                                           << "first\nsecond" << QStringList{"editable"};
    // The connection to clicked is what makes this chip a button; the lambda itself has nothing to
    // do. The next row builds the same class without a connection and expects static text that
    // takes no focus.
    QTest::newRow("chip someone listens to: a button") << Make([](QWidget& h) {
        auto* c = add(h, new Chip("Tools & Resources"));
        QObject::connect(c, &Chip::clicked, c, [] {});
        c->setSelected(true);
        return c;
    }) << int(QAccessible::Button) << "Tools & Resources"
                                                       << "" << QString()
                                                       << QStringList{"focusable", "selectable", "selected"};
    QTest::newRow("chip nobody listens to: a label")
        << Make([](QWidget& h) { return add(h, new Chip("refactoring")); }) << int(QAccessible::StaticText)
        << "refactoring"
        << "" << QString() << QStringList{"!focusable", "!selected"};
    QTest::newRow("card") << Make([](QWidget& h) {
        auto* c = add(h, new Card);
        c->setAccessibleName("Quick capture");
        return c;
    }) << int(QAccessible::Grouping)
                          << "Quick capture"
                          << "" << QString() << QStringList{};
    QTest::newRow("app bar named by its title")
        << Make([](QWidget& h) { return add(h, new AppBar("Library")); }) << int(QAccessible::ToolBar)
        << "Library"
        << "" << QString() << QStringList{};
    QTest::newRow("spinner") << Make([](QWidget& h) { return add(h, new Spinner); })
                             << int(QAccessible::ProgressBar) << "Loading"
                             << "" << QString() << QStringList{"busy"};
    // The view gets the host as its parent directly and stays out of the layout; the host still
    // deletes it.
    QTest::newRow("message bar") << Make([](QWidget& h) {
        auto* v = new MessageBarView(&h);
        v->setMessage("Highlight saved", color(tokens::Success));
        return v;
    }) << int(QAccessible::AlertMessage)
                                 << "Highlight saved"
                                 << "" << QString() << QStringList{};
    // The dialog is a window of its own, so showing the host does not show it. Its role and name
    // must be right even while it is hidden.
    QTest::newRow("alert dialog named by its title")
        << Make([](QWidget& h) { return new AlertDialog("Delete highlight?", "This cannot be undone.", &h); })
        << int(QAccessible::Dialog) << "Delete highlight?"
        << "" << QString() << QStringList{};
    // FormWindow has its own meta-object, so its class name is not plain QWidget, and it is
    // expected to be a window named by its title.
    QTest::newRow("program's own window") << Make([](QWidget& h) {
        auto* w = new FormWindow(&h, Qt::Window);
        w->setWindowTitle("Highlight Form");
        return w;
    }) << int(QAccessible::Window) << "Highlight Form"
                                          << "" << QString() << QStringList{};
    // The chosen day, 4 March 2026, lies inside the allowed range of 1 January to 31 December.
    QTest::newRow("date picker") << Make([](QWidget& h) {
        return new DatePickerDialog(QDate(2026, 3, 4), QDate(2026, 1, 1), QDate(2026, 12, 31), &h);
    }) << int(QAccessible::Dialog)
                                 << "Select date"
                                 << "" << QString() << QStringList{};
    // Returns the time editor inside the dialog. The dialog itself belongs to the host, so the
    // pointer stays valid until cleanup().
    QTest::newRow("time picker's field")
        << Make([](QWidget& h) { return (new TimePickerDialog(QTime(8, 30), &h))->timeEdit(); })
        << int(QAccessible::SpinBox) << "Time"
        << "" << QString() << QStringList{"focusable"};
}

// Checks one row of the table: it builds the object, asks Qt for its interface and compares only
// what the row fills in.
void TestAccessibility::describesEachWidget() {
    QFETCH(Make, make);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, value);
    QFETCH(QStringList, states);

    QObject* object = make(*host_);
    host_->show();
    // Qt creates the interface on first request and keeps it in its own cache, so the test must
    // not delete it.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // isNull() and not isEmpty(): a row with "" has to reach the comparison and prove that the
    // text is empty.
    if (!description.isNull())
        QCOMPARE(iface->text(QAccessible::Description), description);
    if (!value.isNull())
        QCOMPARE(iface->text(QAccessible::Value), value);
    // The state is read afresh for each name, and a failure prints the name that did not hold.
    for (const QString& state : states)
        QVERIFY2(stateHolds(iface->state(), state), qPrintable(state));
}

// A combo box is named by its current text on Linux; the field's label reaches it as its label.
void TestAccessibility::dropdownIsLabelled() {
    auto* field = add(*host_, TextField::dropdown(TextField::Variant::Outlined, {"Daily", "Weekly"}));
    field->setLabel("Frequency");
    host_->show();
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(field->editor());
    QCOMPARE(combo->role(), QAccessible::ComboBox);
    // Each entry pairs the related object's interface with the kind of relation, so first().first
    // below is the label's interface. The size is compared before that, because first() needs a
    // non-empty list.
    const auto labels = combo->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Frequency"));
}

// Qt lists no popup among the program's windows; an open menu must be in the tree all the same, with its
// entries, for as long as it shows.
void TestAccessibility::openMenuIsInTheTree() {
    auto* button = add(*host_, new Button("Account", ButtonKind::Text));
    host_->show();
    // The menu is on the stack although it has a parent. It is destroyed when the function
    // returns, before cleanup() deletes the button, so it is not deleted twice.
    QMenu menu(button);
    for (const char* entry : {"Report a Bug", "Sign out"})
        menu.addAction(QString::fromLatin1(entry));
    // The application's interface is the root of the tree; its top-level windows are its children.
    QAccessibleInterface* program = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(program);
    // Walks the children again on every call, so the same lambda can tell before, during and after
    // the menu is open.
    const auto openMenu = [program]() -> QAccessibleInterface* {
        for (int i = 0; i < program->childCount(); ++i)
            if (QAccessibleInterface* child = program->child(i);
                child && child->role() == QAccessible::PopupMenu)
                return child;
        return nullptr;
    };
    // No menu may be listed yet, or finding one later would prove nothing.
    QVERIFY(!openMenu());

    // popup() returns at once, unlike exec(), so the test can look at the tree while the menu is
    // open. The point is the button's lower left corner in screen coordinates.
    menu.popup(button->mapToGlobal(QPoint(0, button->height())));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QAccessibleInterface* shown = openMenu();
    QVERIFY(shown);
    // The menu comes after the ordinary windows, and indexOfChild() has to agree with child()
    // about its place.
    QCOMPARE(program->indexOfChild(shown), program->childCount() - 1);
    QStringList entries;
    for (int i = 0; i < shown->childCount(); ++i)
        entries << shown->child(i)->text(QAccessible::Name);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(entries, (QStringList{"Report a Bug", "Sign out"}));

    menu.close();
    // Retries while events are processed, since the menu may leave the tree only after close() has
    // returned.
    QTRY_VERIFY(!openMenu());
}

void TestAccessibility::navBarItemsArePageTabs() {
    auto* bar = add(*host_, new BottomNavBar);
    for (const char* title : {"Home", "Library", "Summaries", "Settings"})
        bar->addItem(QStringLiteral("home"), QString::fromLatin1(title));
    // Done before the spy exists, and from code, so the spy counts nothing but the press further
    // down.
    bar->setCurrentIndex(1);
    host_->show();
    QSignalSpy chosen(bar, &BottomNavBar::itemSelected);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(bar);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QCOMPARE(list->childCount(), 4);
    QStringList names;
    // Parent, index and position must agree in both directions, or a screen reader would lose its
    // place moving between bar and tabs. The tab found at its own centre is compared by pointer,
    // so asking twice for a tab must give the same interface object.
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* tab = list->child(i);
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QCOMPARE(tab->parent(), list);
        QCOMPARE(list->indexOfChild(tab), i);
        // Only the tab at index 1, set above, may be selected.
        QCOMPARE(tab->state().selected, i == 1);
        QVERIFY(list->rect().contains(tab->rect()));
        QCOMPARE(list->childAt(tab->rect().center().x(), tab->rect().center().y()), tab);
        names << tab->text(QAccessible::Name);
    }
    QCOMPARE(names, (QStringList{"Home", "Library", "Summaries", "Settings"}));

    // Pressing a tab through its action is a user's choice, like a click.
    QAccessibleActionInterface* action = list->child(3)->actionInterface();
    QVERIFY(action);
    // The press moves the bar from index 1 to 3 and must emit itemSelected exactly once; the
    // selected state then has to leave tab 1 as well.
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(bar->currentIndex(), 3);
    QCOMPARE(chosen.size(), 1);
    QVERIFY(list->child(3)->state().selected);
    QVERIFY(!list->child(1)->state().selected);
}

void TestAccessibility::chipActions() {
    auto* chip = add(*host_, new Chip("refactoring"));
    chip->setClosable(true);
    // The spy is itself a connection to clicked, the only one this chip has.
    QSignalSpy clicked(chip, &Chip::clicked);
    QSignalSpy closed(chip, &Chip::closeClicked);
    host_->show();

    // The interface is fetched once and used to the end, so its list of actions must follow later
    // changes of the chip.
    QAccessibleActionInterface* action = QAccessible::queryAccessibleInterface(chip)->actionInterface();
    QVERIFY(action);
    QVERIFY(action->actionNames().contains(removeActionName()));
    QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicked.size(), 1);
    action->doAction(removeActionName());
    QCOMPARE(closed.size(), 1);

    // Once the chip cannot be closed, the remove action is no longer offered, and asking for it
    // anyway does nothing: the count stays at 1.
    chip->setClosable(false);
    QVERIFY(!action->actionNames().contains(removeActionName()));
    action->doAction(removeActionName());
    QCOMPARE(closed.size(), 1);
}

// Each row names a control, the keys sent to it in order, and the total they must leave in fired_.
void TestAccessibility::keyboardActivates_data() {
    QTest::addColumn<Make>("make"); // connects what the keys should set off to fired_
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("fired");

    auto button = Make([this](QWidget& h) {
        auto* b = add(h, new Button("Save"));
        connect(b, &Button::clicked, this, [this] { ++fired_; });
        return b;
    });
    auto iconButton = Make([this](QWidget& h) {
        auto* b = add(h, new IconButton("delete", "Delete"));
        connect(b, &IconButton::clicked, this, [this] { ++fired_; });
        return b;
    });
    auto aSwitch = Make([this](QWidget& h) {
        auto* s = add(h, new Switch);
        connect(s, &Switch::toggled, this, [this] { ++fired_; });
        return s;
    });
    // Closing adds 10 and clicking adds 1, so a Delete key that did both would give 11 and not the
    // expected 10.
    auto chip = Make([this](QWidget& h) {
        auto* c = add(h, new Chip("Tools"));
        c->setClosable(true);
        connect(c, &Chip::clicked, this, [this] { ++fired_; });
        connect(c, &Chip::closeClicked, this, [this] { fired_ += 10; });
        return c;
    });
    // The index is part of the sum: Right from tab 0 and then Enter chooses tab 1 and gives 101.
    auto navBar = Make([this](QWidget& h) {
        auto* bar = add(h, new BottomNavBar);
        for (const char* title : {"Home", "Library", "Summaries"})
            bar->addItem(QStringLiteral("home"), QString::fromLatin1(title));
        connect(bar, &BottomNavBar::itemSelected, this, [this](int index) { fired_ += 100 + index; });
        return bar;
    });
    // Dialogs take the host as parent but are not in its layout, so keyboardActivates() has to
    // show them itself.
    auto dialog = Make([this](QWidget& h) {
        auto* d = new AlertDialog("Delete highlight?", QString(), &h);
        connect(d, &QDialog::rejected, this, [this] { ++fired_; });
        return d;
    });
    auto timePicker = Make([this](QWidget& h) {
        auto* d = new TimePickerDialog(QTime(9, 0), &h);
        connect(d, &QDialog::rejected, this, [this] { ++fired_; });
        return d;
    });

    auto backArrow = Make([this](QWidget& h) {
        auto* bar = add(h, new AppBar("Sign in"));
        bar->setBackButtonVisible(true);
        connect(bar, &AppBar::backClicked, this, [this] { ++fired_; });
        return bar;
    });
    // The same bar without the back button: the signal is connected, so a total of 0 means that
    // Escape really emitted nothing.
    auto noBackArrow = Make([this](QWidget& h) {
        auto* bar = add(h, new AppBar("Library"));
        connect(bar, &AppBar::backClicked, this, [this] { ++fired_; });
        return bar;
    });

    // Return and the keypad's Enter are different key codes in Qt, so each has a row.
    QTest::newRow("button, Enter") << button << QList<int>{Qt::Key_Return} << 1;
    QTest::newRow("button, keypad Enter") << button << QList<int>{Qt::Key_Enter} << 1;
    QTest::newRow("button, Space") << button << QList<int>{Qt::Key_Space} << 1;
    QTest::newRow("button, other key") << button << QList<int>{Qt::Key_A} << 0;
    QTest::newRow("icon button, Enter") << iconButton << QList<int>{Qt::Key_Return} << 1;
    QTest::newRow("icon button, Space") << iconButton << QList<int>{Qt::Key_Space} << 1;
    QTest::newRow("switch, Enter") << aSwitch << QList<int>{Qt::Key_Return} << 1;
    // Two presses switch on and off again, which is two toggled signals.
    QTest::newRow("switch, Space twice") << aSwitch << QList<int>{Qt::Key_Space, Qt::Key_Space} << 2;
    QTest::newRow("chip, Enter") << chip << QList<int>{Qt::Key_Return} << 1;
    QTest::newRow("chip, Space") << chip << QList<int>{Qt::Key_Space} << 1;
    QTest::newRow("chip, Delete closes") << chip << QList<int>{Qt::Key_Delete} << 10;
    QTest::newRow("chip, Backspace closes") << chip << QList<int>{Qt::Key_Backspace} << 10;
    QTest::newRow("tab bar, Right then Enter") << navBar << QList<int>{Qt::Key_Right, Qt::Key_Return} << 101;
    QTest::newRow("tab bar, End then Space") << navBar << QList<int>{Qt::Key_End, Qt::Key_Space} << 102;
    // Two presses of Left stay on tab 0, giving 100. If the bar wrapped round its three tabs, they
    // would end on tab 1 and give 101.
    QTest::newRow("tab bar, Left stops at the first")
        << navBar << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Return} << 100;
    // Arrows move only the position inside the bar; it takes Enter or Space to choose a tab.
    QTest::newRow("tab bar, arrows alone choose nothing") << navBar << QList<int>{Qt::Key_Right} << 0;
    QTest::newRow("dialog, Escape") << dialog << QList<int>{Qt::Key_Escape} << 1;
    QTest::newRow("time picker, Escape") << timePicker << QList<int>{Qt::Key_Escape} << 1;
    QTest::newRow("app bar, Escape goes back") << backArrow << QList<int>{Qt::Key_Escape} << 1;
    QTest::newRow("app bar without back arrow, Escape") << noBackArrow << QList<int>{Qt::Key_Escape} << 0;
}

void TestAccessibility::keyboardActivates() {
    QFETCH(Make, make);
    QFETCH(QList<int>, keys);
    QFETCH(int, fired);

    // QtTest uses one object for all rows, so the count from the row before has to be cleared.
    fired_ = 0;
    // Sound only because every row of this table returns a widget; a new row must do the same.
    auto* widget = static_cast<QWidget*>(make(*host_));
    host_->show();
    QApplication::setActiveWindow(host_.get());
    // Focus and window shortcuts work only in the active window, so no key may be sent before
    // this.
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    // Needed for the dialogs, which do not appear with their parent. Children in the layout are
    // already visible.
    widget->show();
    for (int key : keys)
        QTest::keyClick(widget, Qt::Key(key));
    QCOMPARE(fired_, fired);
}

// Walks the window with Tab alone and gathers the widgets that get the focus. It checks that each
// control is among them, not the order they come in.
void TestAccessibility::tabReachesEveryControl() {
    auto* field = add(*host_, new TextField);
    auto* button = add(*host_, new Button("Save"));
    auto* iconButton = add(*host_, new IconButton("delete", "Delete"));
    auto* aSwitch = add(*host_, new Switch);
    auto* chip = add(*host_, new Chip("Tools"));
    // A listener makes this chip a control; the chip below has none and must be passed over.
    connect(chip, &Chip::clicked, this, [] {});
    auto* label = add(*host_, new Chip("just a label"));
    auto* bar = add(*host_, new BottomNavBar);
    bar->addItem(QStringLiteral("home"), QStringLiteral("Home"));
    host_->show();
    QApplication::setActiveWindow(host_.get());
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    field->editor()->setFocus(Qt::TabFocusReason);

    QList<QWidget*> reached;
    // The focus is noted before each Tab, so the first entry is the editor. Six controls need six
    // entries, and the seventh leaves one spare stop.
    for (int i = 0; i < 7; ++i) {
        reached << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The casts give the list a single element type, which the loop needs to deduce it.
    for (QWidget* control :
         {field->editor(), static_cast<QWidget*>(button), static_cast<QWidget*>(iconButton),
          static_cast<QWidget*>(aSwitch), static_cast<QWidget*>(chip), static_cast<QWidget*>(bar)})
        QVERIFY2(reached.contains(control), control->metaObject()->className());
    QVERIFY(!reached.contains(label));
}

// The rows take differently painted controls, since the ring has to show on each background.
void TestAccessibility::focusRingShows_data() {
    QTest::addColumn<Make>("make");
    QTest::newRow("text button") << Make([](QWidget& h) { return add(h, new Button("Sign in")); });
    QTest::newRow("raised button") << Make(
        [](QWidget& h) { return add(h, new Button("Save", ButtonKind::Raised)); });
    QTest::newRow("filled pill") << Make(
        [](QWidget& h) { return add(h, new Button("Today", ButtonKind::FilledPill)); });
    QTest::newRow("icon button") << Make(
        [](QWidget& h) { return add(h, new IconButton("delete", "Delete")); });
    QTest::newRow("switch") << Make([](QWidget& h) { return add(h, new Switch); });
    // Without a listener the chip would take no focus and could show no ring.
    QTest::newRow("chip") << Make([](QWidget& h) {
        auto* c = add(h, new Chip("Tools"));
        QObject::connect(c, &Chip::clicked, c, [] {});
        return c;
    });
    QTest::newRow("tab bar") << Make([](QWidget& h) {
        auto* bar = add(h, new BottomNavBar);
        bar->addItem(QStringLiteral("home"), QStringLiteral("Home"));
        bar->addItem(QStringLiteral("folder"), QStringLiteral("Library"));
        return bar;
    });
}

// The ring is there while the control has the keyboard focus, and gone when it leaves.
void TestAccessibility::focusRingShows() {
    QFETCH(Make, make);
    auto* widget = static_cast<QWidget*>(make(*host_));
    // Gives the focus somewhere to go, so that the control can lose it within the same window.
    auto* elsewhere = add(*host_, new Button("elsewhere"));
    host_->show();
    QApplication::setActiveWindow(host_.get());
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));

    // The focus comes with the reason a real Tab press would carry, as for a keyboard user.
    widget->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(widget->hasFocus());
    // The threshold of 20 keeps a few blended pixels that happen to come close to the colour from
    // passing as a ring.
    QVERIFY(ringPixels(*widget) > 20);
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!widget->hasFocus());
    // Exactly 0, so a control's ordinary painting must hold no pixel within the tolerance of the
    // ring's colour.
    QCOMPARE(ringPixels(*widget), 0);
}

// Creates the QApplication that qApp refers to and runs the tests.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
