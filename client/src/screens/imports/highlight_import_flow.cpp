/*
 * Takes one file from disk through a trial import to the real one. start() reads it slice by
 * slice, checkFile() sends the bytes as a dry run whose report is previewed, and import() sends
 * the same bytes again to be stored. stage_ records how far this has come and each change is
 * signalled. run_ numbers the attempts, so that callbacks left from an earlier one do nothing.
 */
#include "screens/imports/highlight_import_flow.h"

#include "screens/imports/import_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

// Read per turn of the event loop: a few milliseconds from a local disk.
constexpr qint64 kSliceBytes = 4 * 1024 * 1024;

} // namespace

HighlightImportFlow::HighlightImportFlow(ScreenContext& context, QString path, QObject* parent)
    : QObject(parent)
    , context_(context)
    , path_(std::move(path)) {}

HighlightImportFlow::~HighlightImportFlow() = default;

QString HighlightImportFlow::fileName() const {
    return QFileInfo(path_).fileName();
}

void HighlightImportFlow::start() {
    // A start while still reading begins again from the first byte; in the stages after that the
    // call is ignored.
    if (stage_ != Stage::Failed && stage_ != Stage::Reading) {
        return;
    }
    // A slice queued by run 1 finds run_ at 2 and returns, so it cannot add its bytes to the new
    // attempt.
    ++run_;
    bytes_.clear();
    failure_.clear();
    // Entered before the file is looked at, so even a missing file is signalled as Reading and
    // then Failed.
    enter(Stage::Reading);
    const QFileInfo info(path_);
    if (!info.isFile()) {
        fail(tr("%1 could not be found.").arg(fileName()));
        return;
    }
    // Checked before reading so that an oversized file is refused without loading it; readSlice()
    // checks again as the bytes come in.
    if (info.size() > kMaxFileBytes) {
        fail(tr("%1 is larger than 64 MB, more than one import takes. Split it into smaller files and import "
                "each of them.")
                 .arg(fileName()));
        return;
    }
    file_ = std::make_unique<QFile>(path_);
    if (!file_->open(QIODevice::ReadOnly)) {
        fail(tr("Could not read %1: %2").arg(fileName(), file_->errorString()));
        return;
    }
    bytes_.reserve(info.size());
    QTimer::singleShot(0, this, [this, run = run_] {
        if (run == run_) {
            readSlice();
        }
    });
}

void HighlightImportFlow::readSlice() {
    const QByteArray slice = file_->read(kSliceBytes);
    // An empty slice means either an error or the end of the file, and atEnd() tells them apart.
    // An empty file passes here and is refused further down.
    if (slice.isEmpty() && !file_->atEnd()) {
        fail(tr("Could not read %1: %2").arg(fileName(), file_->errorString()));
        return;
    }
    bytes_ += slice;
    if (bytes_.size() > kMaxFileBytes) { // it grew while being read
        fail(tr("%1 is larger than 64 MB, more than one import takes.").arg(fileName()));
        return;
    }
    // A 10 MiB file takes three turns of 4, 4 and 2 MiB, with the event loop free to handle input
    // in between.
    if (!file_->atEnd()) {
        QTimer::singleShot(0, this, [this, run = run_] {
            if (run == run_) {
                readSlice();
            }
        });
        return;
    }
    // All the bytes are in memory now, so the file is closed before the upload starts.
    file_.reset();
    if (bytes_.isEmpty()) {
        fail(tr("%1 is empty.").arg(fileName()));
        return;
    }
    checkFile();
}

void HighlightImportFlow::checkFile() {
    enter(Stage::Checking);
    context_.backend.importHighlights(request(true))
        .then(
            this,
            [this, run = run_](const ImportReport& report) {
                if (run != run_) {
                    return;
                }
                report_ = report;
                enter(Stage::Preview);
            },
            [this, run = run_](const RestError& error) {
                if (run == run_) {
                    fail(import_texts::failure(fileName(), error));
                }
            });
}

void HighlightImportFlow::import() {
    if (!canImport()) {
        return;
    }
    enter(Stage::Importing);
    context_.backend
        .importHighlights(request(false),
                          [self = QPointer<HighlightImportFlow>(this)](qint64 sent, qint64 total) {
                              // The upload outlives this object when its screen goes meanwhile.
                              if (self) {
                                  emit self->uploadProgress(sent, total);
                              }
                          })
        .then(
            this,
            [this](const ImportReport& report) {
                report_ = report;
                bytes_.clear();
                enter(Stage::Imported);
                // Sent after the stage is Imported, so listeners that reload highlights, such as
                // Home, ask once the import is done.
                context_.events.highlightUpdate.add();
                emit imported(import_texts::importedMessage(report));
            },
            [this](const RestError& error) {
                // Does not go through fail(), which would drop the bytes; the preview's report and
                // the bytes both stay.
                enter(Stage::Preview);
                emit importFailed(
                    tr("Nothing was imported. %1").arg(import_texts::failure(fileName(), error)));
            });
}

HighlightImportRequest HighlightImportFlow::request(bool dryRun) const {
    // The trial and the real import differ only in this flag; bytes and time zone come from the
    // same place.
    return {bytes_, dryRun, context_.timeZone.id()};
}

void HighlightImportFlow::fail(const QString& message) {
    file_.reset();
    bytes_.clear();
    // Set before enter(), whose signal may lead a listener to read the message at once.
    failure_ = message;
    enter(Stage::Failed);
}

void HighlightImportFlow::enter(Stage stage) {
    // Stored before the signal, so a slot that reads the stage sees the new one. Whatever belongs
    // to a stage, such as the report, is likewise set before entering it.
    stage_ = stage;
    emit stageChanged(stage);
}
