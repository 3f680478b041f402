/*
 * Gives screens a lazily created change notifier, found by walking up the widget tree to the
 * nearest provider.
 */
#include "app/highlight_storage_service.h"

HighlightStorage& HighlightStorage::instance() {
    static HighlightStorage storage;
    return storage;
}

HighlightStorageService::HighlightStorageService(QObject* parent)
    : QObject(parent)
    , m_storage(&HighlightStorage::instance()) {}

HighlightStorageService* HighlightStorageService::of(const QWidget* widget) {
    // The walk starts at the widget itself, so a provider passed in finds its own service; a null
    // widget skips the loop and gives null.
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* provider = qobject_cast<HighlightStorageProvider*>(w))
            return provider->service();
    }
    return nullptr;
}

HighlightStorageProvider::HighlightStorageProvider(QWidget* parent)
    : QWidget(parent) {}

HighlightStorageService* HighlightStorageProvider::service() {
    if (!m_service)
        m_service = new HighlightStorageService(this);
    return m_service;
}
