#pragma once

#include "core/entities.h"
#include "screens/screen_context.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QFile;

// One highlights file on its way into the library, without widgets: reads the file a slice per turn of
// the event loop (so a large file does not freeze the window), asks the server for a dry run, and on
// import() sends it again to be stored. Every failure before the preview ends in Failed (retry() starts
// over); a failed import goes back to Preview, since the server takes a file whole or not at all. Files
// over kMaxFileBytes are refused before anything is sent. After a successful import the highlights'
// update channel fires, so Home and Library load again.
class HighlightImportFlow : public QObject {
    Q_OBJECT
public:
    enum class Stage { Reading, Checking, Preview, Importing, Imported, Failed };

    // The server's own limit on one import.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    HighlightImportFlow(ScreenContext& context, QString path, QObject* parent = nullptr);
    ~HighlightImportFlow() override;

    // Reads the file and runs the dry run; also the way to try again after Failed.
    void start();
    // Stores the previewed file; only at Preview with something to add.
    void import();

    Stage stage() const { return stage_; }
    QString path() const { return path_; }
    QString fileName() const;
    // The dry run's answer from Preview on; the import's once Imported.
    const ImportReport& report() const { return report_; }
    // Notes for highlights already in the library change them too, so they are worth an import.
    bool canImport() const {
        return stage_ == Stage::Preview && (report_.added > 0 || report_.notesAttached > 0);
    }
    // At Failed: what went wrong, in words for the reader.
    QString failure() const { return failure_; }

signals:
    void stageChanged(HighlightImportFlow::Stage stage);
    // The upload of the import: bytes sent and their total.
    void uploadProgress(qint64 sent, qint64 total);
    // The import failed and nothing was stored; `message` says why. The flow is back at Preview.
    void importFailed(const QString& message);
    // The message bar's text once the highlights are stored.
    void imported(const QString& message);

private:
    void readSlice();
    void checkFile();
    void fail(const QString& message);
    void enter(Stage stage);
    HighlightImportRequest request(bool dryRun) const;

    ScreenContext& context_;
    QString path_;
    std::unique_ptr<QFile> file_;
    QByteArray bytes_;
    ImportReport report_;
    QString failure_;
    Stage stage_ = Stage::Reading;
    // Counts the starts, so that a slice or an answer of an earlier one is dropped.
    int run_ = 0;
};
