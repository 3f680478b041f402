/*
 * Reads the program's start options and converts a start command to and from the one-line text
 * passed between two starts. startCommandFromArguments builds the command, startCommandMessage
 * writes it as a line and startCommandFromMessage reads that line back, so the last two must agree
 * on every word and prefix. The notes sync option has its own reader and does not become a
 * StartCommand. File and folder paths are made absolute before they leave the argument readers.
 */
#include "core/start_request.h"

#include <QDir>
#include <QUrl>

namespace {

constexpr auto kTray = QLatin1StringView("--tray");
constexpr auto kCapture = QLatin1StringView("--capture");
constexpr auto kImport = QLatin1StringView("--import");
constexpr auto kImportWithValue = QLatin1StringView("--import=");
constexpr auto kSyncNotes = QLatin1StringView("--sync-notes");
constexpr auto kSyncNotesWithValue = QLatin1StringView("--sync-notes=");
// The file goes as a file URL: percent-encoded, so a path with blanks or line breaks stays one line.
constexpr auto kImportMessage = QLatin1StringView("import ");

// An empty name gives the default Window command, so "--import=" also cancels an option before it.
// Otherwise "../b.txt" from "/home/u" becomes "/home/b.txt"; an absolute path ignores the working
// directory.
StartCommand importOf(const QString& file, const QString& workingDirectory) {
    if (file.isEmpty()) {
        return {};
    }
    return {StartRequest::Import, QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(file))};
}

} // namespace

StartCommand startCommandFromArguments(const QStringList& arguments, const QString& workingDirectory) {
    StartCommand command;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kTray) {
            command = {StartRequest::Tray, {}};
        } else if (argument == kCapture) {
            command = {StartRequest::Capture, {}};
        } else if (argument == kImport && i + 1 < arguments.size()) {
            // Takes the next argument as the file whatever it looks like, and skips it so that it
            // is not read as an option too.
            command = importOf(arguments[++i], workingDirectory);
        } else if (argument.startsWith(kImportWithValue)) {
            command = importOf(argument.mid(kImportWithValue.size()), workingDirectory);
        }
    }
    return command;
}

std::optional<QString> notesSyncFolderFromArguments(const QStringList& arguments,
                                                    const QString& workingDirectory) {
    // Stays unset without the option, whereas an option without a folder sets an empty text.
    // Callers must tell the two apart.
    std::optional<QString> folder;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString named;
        if (arguments[i] == kSyncNotes) {
            named = i + 1 < arguments.size() ? arguments[++i] : QString();
        } else if (arguments[i].startsWith(kSyncNotesWithValue)) {
            named = arguments[i].mid(kSyncNotesWithValue.size());
        } else {
            continue;
        }
        // An empty name is kept empty, because resolving it would yield the working directory
        // itself.
        folder =
            named.isEmpty() ? QString() : QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(named));
    }
    return folder;
}

QString startCommandMessage(const StartCommand& command) {
    switch (command.request) {
    case StartRequest::Tray:
        return QStringLiteral("tray");
    case StartRequest::Capture:
        return QStringLiteral("capture");
    case StartRequest::Import:
        return kImportMessage + QString::fromLatin1(QUrl::fromLocalFile(command.file).toEncoded());
    case StartRequest::Window:
        break;
    }
    return QStringLiteral("window");
}

StartCommand startCommandFromMessage(const QString& message) {
    if (message == u"tray") {
        return {StartRequest::Tray, {}};
    }
    if (message == u"capture") {
        return {StartRequest::Capture, {}};
    }
    if (message.startsWith(kImportMessage)) {
        // The line comes from another process, so the path is checked again: a malformed URL, a
        // non-file URL or a relative path falls through to Window.
        const QUrl url = QUrl::fromEncoded(message.mid(kImportMessage.size()).toLatin1(), QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile())) {
            return {StartRequest::Import, url.toLocalFile()};
        }
    }
    return {};
}
