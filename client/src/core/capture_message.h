#pragma once

#include "core/entities.h"

#include <QString>
#include <QStringList>
#include <optional>

// The two JSON texts that pass between the main window and a capture window.

// Window arguments for a new capture window: {"type":"child","highlight":<text or "">}, compact, with
// "source":<text> when the source is known.
QString captureWindowArguments(const std::optional<QString>& highlight,
                               const std::optional<QString>& source = std::nullopt);

// The fields of a capture message as the capture form sends them; absent values are sent as null.
struct CaptureFields {
    QString content;
    QString createdDate; // yyyy-MM-ddTHH:mm:ss in UTC
    std::optional<QString> source;
    std::optional<QString> comment;
    std::optional<QString> tags;
};

// {"content","created_date","source","comment","processed":0,"synced":0,"tags"}, compact, in that order.
QString captureMessage(const CaptureFields& fields);

// The tag list of a capture message's "tags": the text split at every "," with each piece trimmed
// (empty pieces stay); no tags when it is null or absent.
QStringList captureTags(const Json& message);

// Reads a capture message into a Highlight. Throws nlohmann::json::exception for text that is not JSON
// and EntityError for an object of the wrong form.
Highlight highlightFromCaptureMessage(const QString& messageText);
