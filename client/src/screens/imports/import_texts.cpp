/*
 * Turns the server's import report and its errors into translated sentences. The functions keep no
 * state of their own, and the sentences with counts are put together from counted(). failure()
 * handles the answers specific to an import first and leaves the rest to the general
 * userMessage().
 */
#include "screens/imports/import_texts.h"

#include "service/user_message.h"

#include <QObject>

namespace import_texts {

namespace {

// Free functions have no class to supply tr(), so the lookups here use QObject's context.
QString tr(const char* text) {
    return QObject::tr(text);
}

} // namespace

// Only a count of exactly 1 takes the singular, so zero reads "0 highlights". The caller passes
// both words already translated.
QString counted(qint64 count, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

QStringList previewCounts(const ImportReport& report) {
    QStringList lines;
    // This line is present even at zero, so the list is never empty; the lines after it appear
    // only for counts above zero.
    lines << (report.added == 0
                  ? tr("Nothing new to add.")
                  : tr("%1 to add.").arg(counted(report.added, tr("new highlight"), tr("new highlights"))));
    if (report.duplicates > 0) {
        lines << tr("%1 already in your library.")
                     .arg(counted(report.duplicates, tr("highlight"), tr("highlights")));
    }
    if (report.notesAttached > 0) {
        lines << tr("%1 attached to their highlights.")
                     .arg(counted(report.notesAttached, tr("note"), tr("notes")));
    }
    const ImportReport::Skipped& skipped = report.skipped;
    // Kinds with a zero count are left out: 4 bookmarks and 1 empty passage give "Skipped: 4
    // bookmarks, 1 empty passage."
    if (skipped.total() > 0) {
        QStringList parts;
        if (skipped.bookmark > 0) {
            parts << counted(skipped.bookmark, tr("bookmark"), tr("bookmarks"));
        }
        if (skipped.empty > 0) {
            parts << counted(skipped.empty, tr("empty passage"), tr("empty passages"));
        }
        if (skipped.clippingLimit > 0) {
            parts << tr("%1 cut short by the e-reader's clipping limit")
                         .arg(counted(skipped.clippingLimit, tr("passage"), tr("passages")));
        }
        if (skipped.unreadable > 0) {
            parts << counted(skipped.unreadable, tr("unreadable record"), tr("unreadable records"));
        }
        lines << tr("Skipped: %1.").arg(parts.join(QStringLiteral(", ")));
    }
    return lines;
}

QString problem(const ImportReport::Problem& problem) {
    // The line number wins when there is one. The reason is filled in last, so a "%1" inside it is
    // not replaced.
    return problem.line ? tr("Line %1: %2").arg(*problem.line).arg(problem.reason)
                        : tr("Record %1: %2").arg(problem.record).arg(problem.reason);
}

QString formatName(const QString& format) {
    if (format == u"kindle") {
        return tr("An e-reader's clippings file");
    }
    if (format == u"koreader-json") {
        return tr("A JSON export of highlights");
    }
    if (format == u"csv") {
        return tr("A CSV file of highlights");
    }
    // A kind without words of its own is shown by the server's name for it.
    return format;
}

// 120 added and 3 duplicates give "Imported 120 highlights; 3 were already in your library.";
// without duplicates the sentence ends after the first part.
QString importedMessage(const ImportReport& report) {
    const QString added = tr("Imported %1").arg(counted(report.added, tr("highlight"), tr("highlights")));
    if (report.duplicates == 0) {
        return added + u'.';
    }
    return tr("%1; %2 already in your library.")
        .arg(added, report.duplicates == 1 ? tr("1 was") : tr("%1 were").arg(report.duplicates));
}

QString failure(const QString& fileName, const RestError& error) {
    // Two kinds of refusal share status 400, so the server's code tells them apart; a 400 with
    // another code falls through to userMessage().
    if (error.isServiceError() && error.httpStatus == 400 && error.serverCode == u"unrecognised_format") {
        return tr("%1 is not a file Lumiquill can import: it takes an e-reader's clippings file, a JSON "
                  "export of highlights or a CSV file of highlights.")
            .arg(fileName);
    }
    if (error.isServiceError() && error.httpStatus == 400 && error.serverCode == u"unreadable_file") {
        // The server names what it could not read and where ("... opened on line 3 is never closed").
        static const QString prefix = QStringLiteral("The file could not be read: ");
        // The prefix is cut because the sentence below already says that the file could not be
        // read. A message without it is used whole.
        QString where = error.serverMessage;
        if (where.startsWith(prefix)) {
            where = where.mid(prefix.size());
        }
        return tr("%1 could not be read: %2.").arg(fileName, where);
    }
    // Here the status alone decides, whatever code comes with it.
    if (error.isServiceError() && error.httpStatus == 413) {
        return tr("%1 is larger than the server takes in one import.").arg(fileName);
    }
    return userMessage(error);
}

} // namespace import_texts
