#pragma once

#include "platform/memory_secure_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

// A keyring for tests that spans processes: the values live in one JSON file, read when the store is made
// and written on every change, so a session signed in by the test is found by the program it starts.
class FileSecureStore final : public MemorySecureStore {
public:
    explicit FileSecureStore(QString path)
        : path_(std::move(path)) {
        QFile file(path_);
        if (file.open(QIODevice::ReadOnly)) {
            values_ = QJsonDocument::fromJson(file.readAll()).object();
        }
        for (auto it = values_.begin(); it != values_.end(); ++it) {
            MemorySecureStore::write(it.key(), it.value().toString());
        }
    }

    void write(const QString& key, const QString& value, Done done = {}) override {
        values_.insert(key, value);
        save();
        MemorySecureStore::write(key, value, std::move(done));
    }
    void remove(const QString& key, Done done = {}) override {
        values_.remove(key);
        save();
        MemorySecureStore::remove(key, std::move(done));
    }

private:
    void save() const {
        QSaveFile file(path_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(values_).toJson());
            file.commit();
        }
    }

    QString path_;
    QJsonObject values_;
};
