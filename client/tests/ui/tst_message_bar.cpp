/*
 * Checks the message bar that a window shows on behalf of one of its widgets. A test asks for a
 * message through an origin widget, then looks up the window's manager and reads the text, kind,
 * timer and view from it. The origin has to be visible at the moment of asking; hiding or deleting
 * it afterwards leaves the message up. Tests end a message by calling expire() themselves instead
 * of waiting for the timer.
 */
#include "ui/animation.h"
#include "ui/message_bar.h"
#include "ui/message_bar_view.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTest>
#include <memory>

using ui::MessageBar;
using ui::MessageBarManager;
using ui::MessageKind;

// A window with two screens side by side; `screen` starts the messages.
struct Window {
    // Declared first because the widgets below take it as their direct or indirect parent; it also
    // deletes them when the struct goes.
    QWidget window;
    QWidget* holder = new QWidget(&window); // stands for a tab that can be switched away
    QWidget* screen = new QWidget(holder);
    QWidget* other = new QWidget(&window);

    // The window is shown last, so the children created before it become visible along with it.
    Window() {
        window.resize(640, 480);
        holder->setGeometry(0, 0, 320, 480);
        screen->setGeometry(0, 0, 320, 480);
        other->setGeometry(320, 0, 320, 480);
        window.show();
    }
    // Looked up on each call, since a window may have no manager before its first message; callers
    // that have shown nothing must allow for null.
    MessageBarManager* manager() const { return MessageBarManager::find(&window); }
};

class TestMessageBar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    void showsAtTheBottomForFourSeconds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("success") << int(MessageKind::Success) << ui::color(ui::tokens::Success);
        QTest::newRow("error") << int(MessageKind::Error) << ui::color(ui::tokens::Error);
    }

    void showsAtTheBottomForFourSeconds() {
        // The kind travels through the data table as an int and is cast back to MessageKind for
        // the call.
        QFETCH(int, kind);
        QFETCH(QColor, fill);
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        MessageBar::show(w.screen, QStringLiteral("Notification settings saved successfully."),
                         MessageKind(kind));
        // The manager is found through the window although the message was asked for by a widget
        // two levels below it.
        MessageBarManager* m = w.manager();
        QVERIFY(m);
        QVERIFY(m->isShowing());
        QCOMPARE(m->text(), QStringLiteral("Notification settings saved successfully."));
        QCOMPARE(int(m->kind()), kind);
        QVERIFY(m->timer().isActive());
        QVERIFY(m->timer().isSingleShot());
        QCOMPARE(m->timer().interval(), 4000);

        const QRect bar = m->view()->geometry();
        // In a window 480 high the bar has to start below 240 and end above the lower edge.
        QVERIFY(bar.bottom() < w.window.height() && bar.top() > w.window.height() / 2);
        // The centre may be one pixel off 320, because QRect::center() rounds to whole pixels.
        QVERIFY(qAbs(bar.center().x() - w.window.width() / 2) <= 1);
        const QImage picture = m->view()->grab().toImage();
        // Samples one pixel halfway across and 8 down in the grabbed image, where the bar's fill
        // for this kind is expected.
        QCOMPARE(picture.pixelColor(picture.width() / 2, 8), fill);

        m->expire(); // what the timer does after its 4000 ms
        QVERIFY(!m->isShowing());
        QVERIFY(!m->view()->isVisible());
    }

    void newMessageReplacesTheCurrentOne() {
        Window w;
        MessageBar::show(w.screen, QStringLiteral("first"), MessageKind::Success);
        MessageBar::show(w.other, QStringLiteral("second"), MessageKind::Error);
        MessageBarManager* m = w.manager();
        QCOMPARE(m->text(), QStringLiteral("second"));
        QCOMPARE(m->kind(), MessageKind::Error);
        QCOMPARE(m->origin(), w.other);
        // The second message reuses the window's manager and view; a second pair would leave two
        // bars over each other.
        QCOMPARE(w.window.findChildren<MessageBarManager*>().size(), 1);
        QCOMPARE(w.window.findChildren<ui::MessageBarView*>().size(), 1);
        QVERIFY(m->timer().isActive());
        // The first screen going away no longer concerns the message.
        w.screen->hide();
        QVERIFY(m->isShowing());
    }

    void notShownWhenTheOriginIsNotShown_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("origin hidden") << "hidden";
        QTest::newRow("origin's tab hidden") << "ancestor";
        QTest::newRow("window not shown") << "window";
    }

    void notShownWhenTheOriginIsNotShown() {
        QFETCH(QString, how);
        // The window starts out fully shown, and each row then hides a different level: the
        // widget, its parent or the whole window. In all three cases the origin itself is no
        // longer visible.
        Window w;
        if (how == "hidden")
            w.screen->hide();
        else if (how == "ancestor")
            w.holder->hide();
        else
            w.window.hide();
        MessageBar::show(w.screen, QStringLiteral("late"), MessageKind::Success);
        // Either outcome will do: no manager was created for the refused message, or there is one
        // that shows nothing.
        QVERIFY(!w.manager() || !w.manager()->isShowing());
        MessageBar::show(nullptr, QStringLiteral("nobody"), MessageKind::Error); // no origin at all: ignored
    }

    // The screen that asked may close right after (a form that saves and closes): the message stays.
    void staysWhenTheOriginGoes_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("origin hidden") << "hidden";
        QTest::newRow("origin's tab hidden") << "ancestor";
        QTest::newRow("origin deleted") << "deleted";
    }

    void staysWhenTheOriginGoes() {
        QFETCH(QString, how);
        Window w;
        MessageBar::show(w.screen, QStringLiteral("Saved"), MessageKind::Success);
        // Fetched before the origin goes, and used afterwards: the manager's lifetime must not
        // hang on the widget that asked.
        MessageBarManager* m = w.manager();
        QVERIFY(m->isShowing());
        if (how == "hidden")
            w.screen->hide();
        else if (how == "ancestor")
            w.holder->hide();
        else
            delete w.screen;
        QVERIFY(m->isShowing());
        QCOMPARE(m->text(), QStringLiteral("Saved"));
        // The timer has to survive too, or the message would stay up with nothing to end it.
        QVERIFY(m->timer().isActive());
        QVERIFY(m->view()->isVisible());
        // Expiry still has to work when the origin is hidden or already deleted.
        m->expire();
        QVERIFY(!m->isShowing());
    }

    void eachWindowHasItsOwnBar() {
        Window a;
        Window b;
        MessageBar::show(a.screen, QStringLiteral("in a"), MessageKind::Success);
        MessageBar::show(b.screen, QStringLiteral("in b"), MessageKind::Error);
        // Read after both messages were shown, so the later one in b must not have replaced the
        // one in a.
        QCOMPARE(a.manager()->text(), QStringLiteral("in a"));
        QCOMPARE(b.manager()->text(), QStringLiteral("in b"));
    }
};

QTEST_MAIN(TestMessageBar)
#include "tst_message_bar.moc"
