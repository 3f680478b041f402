#pragma once

#include "core/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

// The records exchanged with the backend service. Each is a plain value: a constructor taking every
// field, fromResponseJSON() reading one decoded object of the service, and toString() for diagnostics.
// JSON arrives as nlohmann::ordered_json, which keeps integer 3 and floating 3.0 apart.

// Base of the reading errors; key() names the JSON key whose value was wrong.
class EntityError : public std::runtime_error {
public:
    EntityError(const std::string& key, const std::string& message)
        : std::runtime_error(message)
        , m_key(key) {}
    const std::string& key() const { return m_key; }

private:
    std::string m_key;
};

// A value of the wrong kind, or a required value missing (null and absent read alike).
class EntityTypeError : public EntityError {
public:
    using EntityError::EntityError;
};

// A text that should hold a date and does not.
class EntityFormatError : public EntityError {
public:
    using EntityError::EntityError;
};

using Json = nlohmann::ordered_json;

// The value of `key` in a JSON object, null when absent; an EntityTypeError naming `key` when `object` is no
// object.
const Json& jsonMember(const Json& object, const char* key);

struct Highlight {
    Highlight(std::optional<QString> id, QString content, DateTime createdDate, std::optional<QString> source,
              std::optional<QString> comment, std::optional<QStringList> category, QStringList tags,
              bool processed, bool synced);

    static Highlight fromResponseJSON(const Json& json);
    // From the capture message of a capture window; `tags` are already split by the caller. A creation
    // time without a zone is read as UTC, since the capture window writes UTC.
    static Highlight fromMap(const Json& map, const QStringList& tags);
    QString toString() const;

    std::optional<QString> id;
    QString content;
    DateTime createdDate;
    std::optional<QString> source;
    std::optional<QString> comment;
    std::optional<QStringList> category;
    QStringList tags;
    bool processed;
    bool synced;
    // Marked by the reader (in the review or elsewhere); an older server that does not send it reads as
    // false.
    bool favourite = false;
};

// Puts `changed` in place of the highlight with its id; that index, or -1 when none has it (or `changed`
// has no id). For lists that show an edited highlight without loading again.
int replaceHighlightById(QList<Highlight>& highlights, const Highlight& changed);

struct HighlightSummary {
    HighlightSummary(QString id, std::optional<QString> content);

    static HighlightSummary fromResponseJSON(const Json& json);
    QString toString() const;

    QString id;
    std::optional<QString> content;
};

struct Summary {
    Summary(QString id, QString summarizationType, QStringList summarizationCategories, QString summaryTitle,
            QString summaryText, DateTime startDate, DateTime endDate, QList<HighlightSummary> highlightIds,
            bool processed, QString userId, QString source);

    // Without a "summaryTitle" the title is the summary text on one line, cut to 128 code units.
    static Summary fromResponseJSON(const Json& json);
    QString toString() const;

    QString id;
    QString summarizationType;
    QStringList summarizationCategories;
    QString summaryTitle;
    QString summaryText;
    DateTime startDate;
    DateTime endDate;
    QList<HighlightSummary> highlightIds;
    bool processed;
    QString userId;
    QString source;
};

struct HighlightTotals {
    HighlightTotals(qint64 productivity, qint64 technology, qint64 learning, qint64 business, qint64 total);

    static HighlightTotals fromResponseJSON(const Json& json);
    QString toString() const;

    qint64 productivity;
    qint64 technology;
    qint64 learning;
    qint64 business;
    qint64 total;
};

struct NotificationConfig {
    NotificationConfig(QString email, QString frequency, DateTime startDate, bool enabled);

    static NotificationConfig fromResponseJSON(const Json& json);
    // Leaves `enabled` out.
    QString toString() const;

    QString email;
    QString frequency;
    DateTime startDate;
    bool enabled;
    // False while the address still waits for its confirmation mail; unknown when the server does not say.
    std::optional<bool> emailConfirmed;
    // How many highlights the daily review holds and whether it is mailed too; the server's defaults when it
    // does not send them.
    int reviewSize = DefaultReviewSize;
    bool reviewEmail = false;

    static constexpr int DefaultReviewSize = 5;
    static constexpr int MinReviewSize = 1;
    static constexpr int MaxReviewSize = 15;
};

struct DailyUsageLimit {
    DailyUsageLimit(qint64 highlightsCount, qint64 highlightsMax, qint64 summariesCount, qint64 summariesMax);

    static DailyUsageLimit fromResponseJSON(const Json& json);
    // Opens with "UsageLimit{".
    QString toString() const;

    qint64 highlightsCount;
    qint64 highlightsMax;
    qint64 summariesCount;
    qint64 summariesMax;
};

// What the server made of a highlights file (POST /api/v1/imports), for a dry run or the real import: how
// many records it read, what became of them, the problems it met (up to 20, each with the record and its
// line when the file has lines) and the first passages the import adds.
struct ImportReport {
    struct Skipped {
        qint64 bookmark = 0;
        qint64 clippingLimit = 0; // the e-reader cut the passage off at its export limit
        qint64 empty = 0;
        qint64 unreadable = 0;
        qint64 total() const { return bookmark + clippingLimit + empty + unreadable; }
    };
    struct Problem {
        qint64 record = 0;
        std::optional<qint64> line;
        QString reason;
    };
    struct Passage {
        QString content;
        std::optional<QString> source;
        DateTime createdDate;
    };

    static ImportReport fromResponseJSON(const Json& json);
    // The counts, and how many problems and passages it lists.
    QString toString() const;

    QString format; // "kindle", "koreader-json" or "csv", as the server names it
    qint64 records = 0;
    qint64 added = 0;
    qint64 duplicates = 0;
    qint64 notesAttached = 0;
    Skipped skipped;
    QList<Problem> errors;
    QList<Passage> preview;
};
