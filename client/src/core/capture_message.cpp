/*
 * Writes and reads the JSON texts exchanged with a capture window. The writers turn optional
 * fields into JSON; the reader parses the text, splits the tags out of their comma-separated form
 * and passes both to Highlight::fromMap().
 */
#include "core/capture_message.h"

namespace {

// Only an absent value becomes null; a present but empty text stays "".
Json textOrNull(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace

QString captureWindowArguments(const std::optional<QString>& highlight,
                               const std::optional<QString>& source) {
    // A missing highlight is sent as "", whereas a missing source leaves its key out altogether.
    Json arguments{{"type", "child"}, {"highlight", highlight.value_or(QString()).toStdString()}};
    if (source)
        arguments["source"] = source->toStdString();
    return QString::fromStdString(arguments.dump());
}

QString captureMessage(const CaptureFields& fields) {
    const Json message{{"content", fields.content.toStdString()},
                       {"created_date", fields.createdDate.toStdString()},
                       {"source", textOrNull(fields.source)},
                       {"comment", textOrNull(fields.comment)},
                       {"processed", 0},
                       {"synced", 0},
                       {"tags", textOrNull(fields.tags)}};
    return QString::fromStdString(message.dump());
}

QStringList captureTags(const Json& message) {
    const auto it = message.find("tags");
    if (it == message.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw EntityTypeError("tags", "tags is not a text");
    // For example, "a, b,,c" gives "a", "b", "" and "c".
    QStringList tags = QString::fromStdString(it->get<std::string>()).split(QLatin1Char(','));
    for (QString& tag : tags)
        tag = tag.trimmed();
    return tags;
}

Highlight highlightFromCaptureMessage(const QString& messageText) {
    const Json message = Json::parse(messageText.toStdString());
    // Valid JSON such as an array passes the parser, so it is rejected here, before captureTags()
    // looks up a key.
    if (!message.is_object())
        throw EntityTypeError("", "the capture message is not a JSON object");
    return Highlight::fromMap(message, captureTags(message));
}
