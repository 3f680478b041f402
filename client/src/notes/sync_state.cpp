/*
 * Turns the state a notes folder keeps between syncs into compact JSON and back, and gives sources
 * their numbers. A source's number is its index in the sources vector, and highlights refer to
 * sources by it, so the vector must keep its order. Reading fills a new state through addSource,
 * which keeps the lookup map in step with the vector, and hands it over only when every entry has
 * passed its checks.
 */
#include "notes/sync_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace lumiquill::notes {

// Qt's JSON rather than the header-only library: the state of a large library is read and written on
// every sync, and a debug build of the template code took a hundred milliseconds for it.

bool isInsideFolder(const QString& path) {
    // A backslash or a colon can act as a separator or a drive prefix on Windows, so a path with
    // either is refused on every platform.
    if (path.isEmpty() || path.contains(u'\\') || path.contains(u':') || path.startsWith(u'/')) {
        return false;
    }
    // split keeps empty parts, so "Books//a.md" and "Books/" both fail on an empty step. Only
    // whole steps are compared: "a..b.md" passes, "../a.md" does not.
    const QStringList steps = path.split(u'/');
    return std::none_of(steps.begin(), steps.end(),
                        [](const QString& step) { return step.isEmpty() || step == u"." || step == u".."; });
}

int SyncState::sourceNumber(const SourceKey& source) const {
    const auto found = numbers_.find(source);
    return found == numbers_.end() ? -1 : found->second;
}

// The source must not be present yet: emplace would keep its old number while the vector still
// grew by an entry.
int SyncState::addSource(const SourceKey& source) {
    const int number = int(sources.size());
    sources.push_back({source, {}, false});
    numbers_.emplace(source, number);
    return number;
}

SyncState::ReadResult SyncState::read(const QByteArray& bytes, SyncState* state) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonObject json = document.object();
    const QJsonValue version = json.value(QLatin1String("version"));
    // Bytes that are not a JSON object end here too, since their version is undefined. toInt gives
    // 0 for a fraction, so 1.5 fails the comparison and 1 passes.
    if (!version.isDouble() || version.toDouble() != double(version.toInt())) {
        return ReadResult::Damaged;
    }
    // Decided before the other fields are looked at, so a later format with a different layout
    // counts as Newer and not as Damaged.
    if (version.toInt() > Version) {
        return ReadResult::Newer;
    }
    const QJsonValue cursor = json.value(QLatin1String("cursor"));
    const QJsonValue account = json.value(QLatin1String("account"));
    const QJsonValue sources = json.value(QLatin1String("sources"));
    const QJsonValue highlights = json.value(QLatin1String("highlights"));
    if (!cursor.isString() || !account.isString() || !sources.isArray() || !highlights.isObject()) {
        return ReadResult::Damaged;
    }
    SyncState read;
    read.cursor = cursor.toString();
    read.accountId = account.toString();
    for (const QJsonValue& value : sources.toArray()) {
        const QJsonObject source = value.toObject();
        const QJsonValue key = source.value(QLatin1String("source"));
        const QJsonValue file = source.value(QLatin1String("file"));
        const QJsonValue deleted = source.value(QLatin1String("deleted"));
        if (!(key.isNull() || key.isString()) || !file.isString() ||
            !(deleted.isUndefined() || deleted.isBool())) {
            return ReadResult::Damaged;
        }
        const SourceKey sourceKey = key.isNull() ? SourceKey() : SourceKey(key.toString());
        // A repeated source would give two entries one number in the map. An empty file name is
        // accepted, as it belongs to a source without a file yet.
        if (read.sourceNumber(sourceKey) >= 0 ||
            (!file.toString().isEmpty() && !isInsideFolder(file.toString()))) {
            return ReadResult::Damaged;
        }
        const int number = read.addSource(sourceKey);
        read.sources[size_t(number)].file = file.toString();
        read.sources[size_t(number)].deleted = deleted.toBool(false);
    }
    const QJsonObject places = highlights.toObject();
    read.highlights.reserve(places.size());
    for (auto it = places.constBegin(); it != places.constEnd(); ++it) {
        const QJsonArray place = it.value().toArray();
        // A value that is not an array turns into an empty one, and its number into -1. With two
        // sources only 0 and 1 pass, so the number can be used as an index.
        const int source = place.at(0).toInt(-1);
        if (place.size() != 2 || source < 0 || source >= int(read.sources.size()) ||
            !place.at(1).isDouble()) {
            return ReadResult::Damaged;
        }
        // A double holds whole numbers exactly up to 2^53, about 9.0e15; a present-day time in
        // microseconds is about 1.7e15.
        read.highlights.insert(it.key(), {source, qint64(place.at(1).toDouble())});
    }
    *state = std::move(read);
    return ReadResult::Read;
}

QByteArray SyncState::toJson() const {
    QJsonArray list;
    for (const SourceFile& source : sources) {
        QJsonObject entry = {
            {QLatin1String("source"), source.source ? QJsonValue(*source.source) : QJsonValue()},
            {QLatin1String("file"), source.file}};
        if (source.deleted) {
            entry.insert(QLatin1String("deleted"), true);
        }
        list.append(entry);
    }
    QJsonObject places;
    for (auto it = highlights.cbegin(); it != highlights.cend(); ++it) {
        places.insert(it.key(), QJsonArray{it->source, it->createdMicros});
    }
    const QJsonObject json = {{QLatin1String("version"), Version},
                              {QLatin1String("account"), accountId},
                              {QLatin1String("cursor"), cursor},
                              {QLatin1String("sources"), list},
                              {QLatin1String("highlights"), places}};
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

} // namespace lumiquill::notes
