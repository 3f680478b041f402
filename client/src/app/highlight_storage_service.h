#pragma once

#include <QObject>
#include <QWidget>

// The app-wide highlight store: created at its first request and kept for the whole run (it survives a
// restart of the main window). It carries no data yet.
class HighlightStorage {
public:
    static HighlightStorage& instance();

private:
    HighlightStorage() = default;
};

// The change notifier the main window offers its screens. Nothing raises a change yet; the full capture
// screen listens to it.
class HighlightStorageService : public QObject {
    Q_OBJECT
public:
    explicit HighlightStorageService(QObject* parent = nullptr);
    HighlightStorage& storage() const { return *m_storage; }

    // The notifier of the provider enclosing `widget`, created at its first request; null outside one.
    static HighlightStorageService* of(const QWidget* widget);

signals:
    void changed();

private:
    HighlightStorage* m_storage;
};

// Provides one HighlightStorageService to the widgets below it. Built anew with the main window, so a
// restart gives a fresh notifier.
class HighlightStorageProvider : public QWidget {
    Q_OBJECT
public:
    explicit HighlightStorageProvider(QWidget* parent = nullptr);
    HighlightStorageService* service();
    bool hasService() const { return m_service != nullptr; }

private:
    HighlightStorageService* m_service = nullptr;
};
