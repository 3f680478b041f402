#include "notes/sync_state.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace lumiquill::notes {
namespace {

using Json = nlohmann::json;

QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

} // namespace

bool isInsideFolder(const QString& path) {
    if (path.isEmpty() || path.contains(u'\\') || path.contains(u':') || path.startsWith(u'/')) {
        return false;
    }
    const QStringList steps = path.split(u'/');
    return std::none_of(steps.begin(), steps.end(), [](const QString& step) {
        return step.isEmpty() || step == u"." || step == u"..";
    });
}

int SyncState::sourceNumber(const SourceKey& source) const {
    const auto found = numbers_.find(source);
    return found == numbers_.end() ? -1 : found->second;
}

int SyncState::addSource(const SourceKey& source) {
    const int number = int(sources.size());
    sources.push_back({source, {}, false});
    numbers_.emplace(source, number);
    return number;
}

SyncState::ReadResult SyncState::read(const QByteArray& bytes, SyncState* state) {
    const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_object() || !json.contains("version") || !json["version"].is_number_integer()) {
        return ReadResult::Damaged;
    }
    if (json["version"].get<int>() > Version) {
        return ReadResult::Newer;
    }
    SyncState read;
    try {
        read.cursor = text(json.at("cursor"));
        read.accountId = text(json.at("account"));
        for (const Json& source : json.at("sources")) {
            const Json& key = source.at("source");
            if (!key.is_null() && !key.is_string()) {
                return ReadResult::Damaged;
            }
            const SourceKey sourceKey = key.is_null() ? SourceKey() : SourceKey(text(key));
            if (read.sourceNumber(sourceKey) >= 0) {
                return ReadResult::Damaged;
            }
            const int number = read.addSource(sourceKey);
            read.sources[number].file = text(source.at("file"));
            read.sources[number].deleted = source.value("deleted", false);
            if (!read.sources[number].file.isEmpty() && !isInsideFolder(read.sources[number].file)) {
                return ReadResult::Damaged;
            }
        }
        const Json& highlights = json.at("highlights");
        if (!highlights.is_object()) {
            return ReadResult::Damaged;
        }
        read.highlights.reserve(qsizetype(highlights.size()));
        for (const auto& [id, place] : highlights.items()) {
            const int source = place.at(0).get<int>();
            if (source < 0 || source >= int(read.sources.size())) {
                return ReadResult::Damaged;
            }
            read.highlights.insert(QString::fromStdString(id), {source, place.at(1).get<qint64>()});
        }
    } catch (const Json::exception&) {
        return ReadResult::Damaged;
    }
    *state = std::move(read);
    return ReadResult::Read;
}

QByteArray SyncState::toJson() const {
    Json json = {{"version", Version}, {"account", accountId.toStdString()}, {"cursor", cursor.toStdString()}};
    Json& list = json["sources"] = Json::array();
    for (const SourceFile& source : sources) {
        Json entry = {{"source", source.source ? Json(source.source->toStdString()) : Json()},
                      {"file", source.file.toStdString()}};
        if (source.deleted) {
            entry["deleted"] = true;
        }
        list.push_back(std::move(entry));
    }
    Json& places = json["highlights"] = Json::object();
    for (auto it = highlights.begin(); it != highlights.end(); ++it) {
        places[it.key().toStdString()] = Json::array({it->source, it->createdMicros});
    }
    return QByteArray::fromStdString(json.dump());
}

} // namespace lumiquill::notes
