/*
 * Hosts one replaceable child and rebuilds it on request. A static call finds the enclosing host
 * from a widget inside the tree and queues the rebuild; rebuild() then deletes, builds and lays
 * out the child, and restarted() follows.
 */
#include "app/restart_widget.h"

#include <QTimer>
#include <QVBoxLayout>

RestartWidget::RestartWidget(Builder builder, QWidget* parent)
    : QWidget(parent)
    , m_builder(std::move(builder)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void RestartWidget::restartApp(QWidget* context) {
    RestartWidget* root = nullptr;
    for (QWidget* w = context; w && !root; w = w->parentWidget())
        root = qobject_cast<RestartWidget*>(w);
    // Further requests before the queued rebuild runs are dropped, so two calls in one turn
    // rebuild once.
    if (!root || root->m_restartQueued)
        return;
    root->m_restartQueued = true;
    QTimer::singleShot(0, root, [root] {
        // Cleared before rebuild(), so a restart requested while the new tree is being built is
        // queued, not lost.
        root->m_restartQueued = false;
        root->rebuild();
        emit root->restarted();
    });
}

void RestartWidget::rebuild() {
    // The old tree goes completely before the new one is built, so no two roots hold the hotkey.
    delete m_child;
    m_key = QUuid::createUuid();
    m_child = m_builder(this);
    layout()->addWidget(m_child);
    // Qt leaves a child added to a visible parent hidden; during construction the parent's own
    // show() will show it.
    if (isVisible())
        m_child->show();
}
