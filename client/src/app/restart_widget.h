#pragma once

#include <QUuid>
#include <QWidget>
#include <functional>

// The main window's outermost view. It builds its one child with the builder and, on restartApp(),
// throws the whole child tree away and builds it again: every destructor below runs (subscriptions
// cancelled, hotkey unregistered), then every constructor.
class RestartWidget : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent)>;

    explicit RestartWidget(Builder builder, QWidget* parent = nullptr);

    // Restarts the RestartWidget enclosing `context`; nothing when there is none. The rebuild happens on
    // the next turn of the event loop, so the caller (a widget inside the tree) may safely return.
    static void restartApp(QWidget* context);

    QWidget* child() const { return m_child; }
    QUuid key() const { return m_key; }

signals:
    void restarted();

private:
    void rebuild();

    Builder m_builder;
    QWidget* m_child = nullptr;
    QUuid m_key;
    bool m_restartQueued = false;
};
