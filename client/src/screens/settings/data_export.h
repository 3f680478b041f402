#pragma once

#include "screens/screen_context.h"

#include <QObject>
#include <QString>

// One export of the user's data to a file: downloads the server's export, keeps it as JSON (the server's
// bytes), converts it to Markdown, or downloads the highlights as CSV (the form an import reads back), and
// writes the file atomically, so an interrupted export never leaves
// a half-written file or replaces an older export with one. Reports the download's progress and ends with
// finished(), once.
class DataExport : public QObject {
    Q_OBJECT
public:
    enum class Format { Json, Markdown, Csv };

    DataExport(Backend& backend, QString path, Format format, QObject* parent = nullptr);

    // Markdown or CSV when the file name or else the chosen filter says so, JSON otherwise.
    static Format formatFor(const FileDialogs::SaveChoice& choice);
    // The file dialog's filters, JSON first.
    static QStringList fileFilters();
    // "lumiquill-export-<date>.json".
    static QString suggestedName(const DateTime& now);

    void start();
    QString path() const { return path_; }

signals:
    // Bytes received and the total, -1 while unknown.
    void progress(qint64 received, qint64 total);
    // `message` is the text for the user: where the file went, or what failed.
    void finished(bool ok, const QString& message);

private:
    void save(const QByteArray& exportJson);

    Backend& backend_;
    QString path_;
    Format format_;
};
