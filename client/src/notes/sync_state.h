#pragma once

#include "notes/source_key.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <map>
#include <vector>

namespace lumiquill::notes {

// What a notes folder remembers between syncs, in one small hidden JSON file inside it (so the folder
// can move to another machine: every path in it is relative, with "/" between folders):
//
//   {"version":1,"account":"user_1","cursor":"42",
//    "sources":[{"source":"The Selfish Gene","file":"Books/The Selfish Gene.md"},
//               {"source":null,"file":"Highlights without a source.md","deleted":true}],
//    "highlights":{"3f1c...":[0,1709647629000000]}}
//
// A source's place in "sources" is its number; a highlight maps to its source's number and its creation
// time in microseconds, which is all that is needed to find its file and its place in the block. About
// 60 bytes a highlight: 10,000 take under a megabyte.
struct SyncState {
    static constexpr int Version = 1;

    struct SourceFile {
        SourceKey source;
        QString file;         // relative to the folder
        bool deleted = false; // the reader deleted the file; not written again until asked to
    };
    struct Place {
        int source = 0;
        qint64 createdMicros = 0;
    };

    QString cursor;
    QString accountId;
    std::vector<SourceFile> sources;
    QHash<QString, Place> highlights;

    // The number of `source`, or -1.
    int sourceNumber(const SourceKey& source) const;
    // Adds a source without a file yet; its number.
    int addSource(const SourceKey& source);

    enum class ReadResult { Read, Damaged, Newer };
    // Reads the file's bytes into `state`; `state` is unchanged unless they are read.
    static ReadResult read(const QByteArray& bytes, SyncState* state);
    QByteArray toJson() const;

private:
    std::map<SourceKey, int> numbers_;
};

// Whether `path` is a plain relative path inside the folder: no root, no "." or ".." step, no empty step.
bool isInsideFolder(const QString& path);

} // namespace lumiquill::notes
