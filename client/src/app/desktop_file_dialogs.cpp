/*
 * Shows Qt's save, open and folder dialogs, each starting from startFolder(), and turns the empty
 * path of a cancelled dialog into nullopt. No file is read or written here; the caller gets only
 * the chosen path.
 */
#include "app/desktop_file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace {

QString startFolder() {
    // Empty when the system can name no such location, hence the home folder as fallback.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

} // namespace

std::optional<FileDialogs::SaveChoice> DesktopFileDialogs::saveFile(QWidget* parent, const QString& title,
                                                                    const QString& suggestedName,
                                                                    const QStringList& filters) {
    // Goes in as the preselected filter and comes back as the one the user picked; empty when
    // `filters` is empty.
    QString filter = filters.value(0);
    const QString path =
        QFileDialog::getSaveFileName(parent, title, QDir(startFolder()).filePath(suggestedName),
                                     filters.join(QStringLiteral(";;")), &filter);
    if (path.isEmpty())
        return std::nullopt;
    return SaveChoice{path, filter};
}

std::optional<QString> DesktopFileDialogs::openFile(QWidget* parent, const QString& title,
                                                    const QStringList& filters) {
    const QString path =
        QFileDialog::getOpenFileName(parent, title, startFolder(), filters.join(QStringLiteral(";;")));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> DesktopFileDialogs::chooseFolder(QWidget* parent, const QString& title) {
    const QString path = QFileDialog::getExistingDirectory(parent, title, startFolder());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
