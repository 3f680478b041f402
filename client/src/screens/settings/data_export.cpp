/*
 * Downloads the user's data and writes it to one file. start() requests the bytes and relays
 * progress; on success save() converts them if Markdown was chosen and writes the file, while a
 * failed request reports at once. Each of these paths ends in a single finished() signal carrying
 * text for the user. The static helpers serve the save dialog that comes before an export.
 */
#include "screens/settings/data_export.h"

#include "core/helper_date.h"
#include "screens/settings/export_markdown.h"
#include "service/backend.h"
#include "service/user_message.h"

#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace {

// These strings are both offered to the file dialog and compared with its answer in formatFor, so
// the two uses must stay identical.
const QString kMarkdownFilter = QStringLiteral("Markdown (*.md)");
const QString kJsonFilter = QStringLiteral("JSON (*.json)");
const QString kCsvFilter = QStringLiteral("CSV (*.csv)");

} // namespace

DataExport::DataExport(Backend& backend, QString path, Format format, QObject* parent)
    : QObject(parent)
    , backend_(backend)
    , path_(std::move(path))
    , format_(format) {}

// A known extension beats the filter: "notes.CSV" saved under the Markdown filter gives Csv. Any
// other name, such as "notes" or "notes.txt", falls back to the filter, and an unknown filter
// gives Json.
DataExport::Format DataExport::formatFor(const FileDialogs::SaveChoice& choice) {
    if (choice.path.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive) ||
        choice.path.endsWith(QStringLiteral(".markdown"), Qt::CaseInsensitive))
        return Format::Markdown;
    if (choice.path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        return Format::Csv;
    }
    if (choice.path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) {
        return Format::Json;
    }
    if (choice.filter == kCsvFilter) {
        return Format::Csv;
    }
    return choice.filter == kMarkdownFilter ? Format::Markdown : Format::Json;
}

QStringList DataExport::fileFilters() {
    return {kJsonFilter, kMarkdownFilter, kCsvFilter};
}

QString DataExport::suggestedName(const DateTime& now) {
    return QStringLiteral("lumiquill-export-") + dateUTCToCalendarString(now.toLocal()) +
           QStringLiteral(".json");
}

void DataExport::start() {
    // Markdown is requested as JSON too, because save() makes the conversion locally.
    const auto format = format_ == Format::Csv ? AccountRestService::ExportFormat::Csv
                                               : AccountRestService::ExportFormat::Json;
    backend_
        .exportData(format,
                    [self = QPointer<DataExport>(this)](qint64 received, qint64 total) {
                        // The download outlives this object when the page goes meanwhile.
                        if (self) {
                            emit self->progress(received, total);
                        }
                    })
        .then(
            this, [this](const QByteArray& bytes) { save(bytes); },
            [this](const RestError& error) {
                emit finished(false, tr("Failed to export your data: %1").arg(userMessage(error)));
            });
}

// Despite the parameter's name, the bytes are CSV when that format was requested; they are then
// written unchanged, like JSON.
void DataExport::save(const QByteArray& exportJson) {
    QByteArray bytes = exportJson;
    if (format_ == Format::Markdown) {
        // Converting before the file is opened means an unreadable answer leaves an existing
        // export untouched.
        try {
            bytes = ExportMarkdown::fromJson(exportJson).toUtf8();
        } catch (const ExportFormatError& e) {
            emit finished(false, tr("Failed to export your data: the server's answer could not be read (%1).")
                                     .arg(QString::fromUtf8(e.what())));
            return;
        }
    }
    // Writes go to a temporary file that replaces the target only in commit(). The chained checks
    // stop at the first failure, and the early return then discards the temporary file.
    QSaveFile file(path_);
    // The user's own reading, whatever the umask or an older export allowed others: set before a byte is
    // written, on the temporary file that becomes the export.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        emit finished(false, tr("Could not write %1: %2").arg(path_, file.errorString()));
        return;
    }
    emit finished(true, tr("Your data was saved to %1.").arg(QFileInfo(path_).fileName()));
}
