#pragma once

#include "core/entities.h"
#include "service/rest_error.h"

#include <QString>
#include <QStringList>

// The words the import screen and the message bar use for what the server made of a highlights file.
namespace import_texts {

// "1 highlight", "120 highlights".
QString counted(qint64 count, const QString& one, const QString& many);

// The dry run's counts as sentences, one per line: new, already in the library, notes attached, skipped.
QStringList previewCounts(const ImportReport& report);
// A problem the server met: "Line 12: <reason>", or "Record 3: <reason>" in a file without lines.
QString problem(const ImportReport::Problem& problem);
// The file's kind as the server recognised it ("An e-reader's clippings file").
QString formatName(const QString& format);
// The message bar's text after the import: how many were added and how many were already there.
QString importedMessage(const ImportReport& report);
// Why the server would not read `fileName`, in words for the reader: not a highlights file, unreadable
// (with where the server says), too large, today's allowance used up, unreachable.
QString failure(const QString& fileName, const RestError& error);

} // namespace import_texts
