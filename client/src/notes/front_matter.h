#pragma once

#include "notes/source_key.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace lumiquill::notes {

// The YAML front matter that opens a notes file: the source as a property the reader's tools show, and
// the key that finds the file again after the reader renamed or moved it:
//
//   ---
//   source: "The Selfish Gene"
//   lumiquill-source: "The Selfish Gene"
//   ---
//
// The key holds the source exactly (escaped as a YAML double-quoted string), or `null` for the file of
// highlights without a source, which has no `source:` line.

// The front matter of a new file, ending with its closing "---" line.
QByteArray frontMatter(const SourceKey& source);

// The lumiquill-source key of a file starting with `head` (the first few kilobytes are enough); nothing
// when it has no front matter, no such key or one this program did not write.
std::optional<SourceKey> readSourceKey(const QByteArray& head);

// `text` as a YAML double-quoted scalar, quotes included, and back.
QString yamlQuoted(const QString& text);
std::optional<QString> yamlUnquoted(QStringView quoted);

} // namespace lumiquill::notes
