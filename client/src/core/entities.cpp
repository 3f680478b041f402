/*
 * Reads decoded JSON objects into typed records and prints those records as text. The
 * fromResponseJSON functions go through small readers, one per kind of value, which fetch a key
 * with jsonMember and either convert it, accept its absence or throw an error naming the key. A
 * record is returned only when its required keys have been read, so a caller gets a whole record
 * or an exception. In the other direction toString() chains fields through TextForm, which picks a
 * text() overload by the type of each value.
 */
#include "core/entities.h"

#include "core/helper_parse.h"
#include "core/helper_text.h"

#include <algorithm>
#include <limits>
#include <utility>

// The result refers into `object`, or to a shared null when the key is absent, so it must not be
// used after `object` is gone. Do not pass a temporary and keep the reference.
const Json& jsonMember(const Json& object, const char* key) {
    static const Json null;
    // find() on a JSON value that is no object just reports nothing found, so without this test an
    // array or a string would read like an object with all its keys absent.
    if (!object.is_object()) {
        throw EntityTypeError(key, std::string("expected a JSON object holding \"") + key + "\", got " +
                                       object.type_name());
    }
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

namespace {

// Reading rules shared by the records. An absent key reads like null.

[[noreturn]] void typeError(const char* key, const char* expected, const Json& value) {
    // type_name() says "number" for integers and floats alike; the special case keeps the message
    // for 3.0 in an integer field from reading "expected an integer, got number".
    throw EntityTypeError(key, std::string("\"") + key + "\": expected " + expected + ", got " +
                                   (value.is_number_float() ? "floating-point number" : value.type_name()));
}

// Null and an absent key are refused, while an empty string passes.
QString requiredText(const Json& object, const char* key) {
    const Json& value = jsonMember(object, key);
    if (!value.is_string()) {
        typeError(key, "a string", value);
    }
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QString> optionalText(const Json& object, const char* key) {
    const Json& value = jsonMember(object, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        typeError(key, "a string or null", value);
    }
    return QString::fromStdString(value.get_ref<const std::string&>());
}

qint64 requiredInteger(const Json& object, const char* key) {
    const Json& value = jsonMember(object, key);
    // Must come before the integer test, which also accepts unsigned values. Without it
    // 9223372036854775808, one above the largest qint64, would come out of get<qint64>() as a
    // negative number.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        typeError(key, "a 64-bit integer", value);
    if (!value.is_number_integer()) {
        typeError(key, "an integer", value);
    }
    return value.get<qint64>();
}

bool requiredBoolean(const Json& object, const char* key) {
    const Json& value = jsonMember(object, key);
    if (!value.is_boolean()) {
        typeError(key, "a boolean", value);
    }
    return value.get<bool>();
}

// Two errors are possible: a missing or non-text value is an EntityTypeError from requiredText, a
// text that does not parse is an EntityFormatError. `zoneless` has no effect on text that carries
// its own zone.
DateTime dateTime(const Json& object, const char* key,
                  DateTime::Zoneless zoneless = DateTime::Zoneless::Local) {
    const QString text = requiredText(object, key);
    const std::optional<DateTime> parsed = DateTime::tryParse(text, zoneless);
    if (!parsed) {
        throw EntityFormatError(key,
                                std::string("\"") + key + "\": not a date: \"" + text.toStdString() + '"');
    }
    return *parsed;
}

// `absent` is the answer for a missing key and for null; a value of another kind, such as 1 or
// "true", still throws.
bool optionalBoolean(const Json& object, const char* key, bool absent) {
    const Json& value = jsonMember(object, key);
    if (value.is_null()) {
        return absent;
    }
    if (!value.is_boolean()) {
        typeError(key, "a boolean or null", value);
    }
    return value.get<bool>();
}

// true only for the number 1 (integer or 1.0); true, "1", null and absence all give false.
bool flagFromOne(const Json& object, const char* key) {
    const Json& value = jsonMember(object, key);
    // The is_number() test guards get<double>(), which throws for a string or a boolean. This
    // reader therefore never rejects a value, only a parent that is no object.
    return value.is_number() && value.get<double>() == 1.0;
}

// Makes no test for null here: whatever jsonMember returns goes to jsonValueText. optionalIdText
// below sorts null out first.
QString idText(const Json& object, const char* key) {
    return jsonValueText(jsonMember(object, key));
}

std::optional<QString> optionalIdText(const Json& object, const char* key) {
    const Json& value = jsonMember(object, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    return jsonValueText(value);
}

QStringList textList(const Json& object, const char* key) {
    return parseDynamicListToStringList(jsonMember(object, key));
}

// Text forms of field values.
QString text(const std::optional<QString>& value) {
    // An unset value and the text "null" look the same in this output, so it is meant for reading
    // and not for parsing back.
    return value.value_or(QStringLiteral("null"));
}

QString text(const QStringList& list) {
    return u'[' + list.join(QStringLiteral(", ")) + u']';
}

QString text(const std::optional<QStringList>& list) {
    return list ? text(*list) : QStringLiteral("null");
}

QString text(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString text(qint64 value) {
    return QString::number(value);
}

QString text(const DateTime& value) {
    return value.toString();
}

QString text(const QString& value) {
    // Returns its argument so that TextForm::field can call text() on strings as on the other
    // types.
    return value;
}

// "Name{label: value, label: value}"
class TextForm {
public:
    // The text() overloads must stay above this class. For built-in types such as bool and qint64,
    // the call inside the field template finds only overloads declared before it.
    explicit TextForm(const char* name)
        : m_text(QString::fromLatin1(name) + u'{') {}
    template <typename T>
    TextForm& field(const char* label, const T& value) {
        // The separator goes in front of each field but the first, so no trailing comma has to be
        // removed at the end.
        if (!m_first) {
            m_text += QStringLiteral(", ");
        }
        m_first = false;
        m_text += QString::fromLatin1(label) + QStringLiteral(": ") + text(value);
        return *this;
    }
    // Adds the brace to a copy and leaves m_text open.
    QString done() const { return m_text + u'}'; }

private:
    QString m_text;
    bool m_first = true;
};

} // namespace

// `favourite` is no parameter: it starts as false from its member initializer, and a caller who
// knows better sets it afterwards.
Highlight::Highlight(std::optional<QString> id_, QString content_, DateTime createdDate_,
                     std::optional<QString> source_, std::optional<QString> comment_,
                     std::optional<QStringList> category_, QStringList tags_, bool processed_, bool synced_)
    : id(std::move(id_))
    , content(std::move(content_))
    , createdDate(createdDate_)
    , source(std::move(source_))
    , comment(std::move(comment_))
    , category(std::move(category_))
    , tags(std::move(tags_))
    , processed(processed_)
    , synced(synced_) {}

// A highlight that comes from the server counts as synced whatever the object says. The
// "categories" key fills `category`, which is always set here, though its list may be empty.
Highlight Highlight::fromResponseJSON(const Json& json) {
    Highlight highlight(optionalIdText(json, "id"), requiredText(json, "content"),
                        dateTime(json, "createdDate"), optionalText(json, "source"),
                        optionalText(json, "comment"), textList(json, "categories"), textList(json, "tags"),
                        flagFromOne(json, "processed"), true);
    highlight.favourite = optionalBoolean(json, "favourite", false);
    return highlight;
}

// The keys differ from the server's: "created_date" instead of "createdDate", and "synced" is read
// from the map. `category` stays unset and `favourite` stays false.
Highlight Highlight::fromMap(const Json& map, const QStringList& tags_) {
    return Highlight(optionalIdText(map, "id"), requiredText(map, "content"),
                     dateTime(map, "created_date", DateTime::Zoneless::Utc), optionalText(map, "source"),
                     optionalText(map, "comment"), std::nullopt, tags_, flagFromOne(map, "processed"),
                     flagFromOne(map, "synced"));
}

QString Highlight::toString() const {
    return TextForm("Highlight")
        .field("id", id)
        .field("content", content)
        .field("createdDate", createdDate)
        .field("source", source)
        .field("comment", comment)
        .field("category", category)
        .field("tags", tags)
        .field("favourite", favourite)
        .field("processed", processed)
        .field("synced", synced)
        .done();
}

int replaceHighlightById(QList<Highlight>& highlights, const Highlight& changed) {
    // Two unset optionals compare equal, so without this return a highlight lacking an id would
    // overwrite the first other one that lacks an id.
    if (!changed.id) {
        return -1;
    }
    for (int i = 0; i < int(highlights.size()); ++i) {
        if (highlights[i].id == changed.id) {
            highlights[i] = changed;
            // Stops at the first match; a later entry with the same id would keep its old content.
            return i;
        }
    }
    return -1;
}

HighlightSummary::HighlightSummary(QString id_, std::optional<QString> content_)
    : id(std::move(id_))
    , content(std::move(content_)) {}

HighlightSummary HighlightSummary::fromResponseJSON(const Json& json) {
    return HighlightSummary(idText(json, "id"), optionalText(json, "content"));
}

QString HighlightSummary::toString() const {
    return TextForm("HighlightSummary").field("id", id).field("content", content).done();
}

// Despite its name, highlightIds_ carries an optional content along with each id.
Summary::Summary(QString id_, QString summarizationType_, QStringList summarizationCategories_,
                 QString summaryTitle_, QString summaryText_, DateTime startDate_, DateTime endDate_,
                 QList<HighlightSummary> highlightIds_, bool processed_, QString userId_, QString source_)
    : id(std::move(id_))
    , summarizationType(std::move(summarizationType_))
    , summarizationCategories(std::move(summarizationCategories_))
    , summaryTitle(std::move(summaryTitle_))
    , summaryText(std::move(summaryText_))
    , startDate(startDate_)
    , endDate(endDate_)
    , highlightIds(std::move(highlightIds_))
    , processed(processed_)
    , userId(std::move(userId_))
    , source(std::move(source_)) {}

namespace {

QString summaryTitleOf(const Json& json) {
    // Only null or an absent key leads to the fallback; an empty title is a title and stays empty.
    if (std::optional<QString> title = optionalText(json, "summaryTitle")) {
        return *title;
    }
    // The text is brought onto one line before it is cut, so the limit of 128 applies to the title
    // as shown.
    return truncateWithEllipsis(sanitizeTextToSingleLine(requiredText(json, "summaryText")), 128);
}

// Lenient about the list, strict about its entries: a missing key, null or any other value that is
// no array gives an empty list, while an entry that is no object throws.
QList<HighlightSummary> highlightSummaries(const Json& json) {
    QList<HighlightSummary> list;
    const Json& value = jsonMember(json, "highlights");
    if (!value.is_array()) {
        return list;
    }
    for (const Json& item : value) {
        // Tested here so that the error names "highlights". Otherwise the read of the entry would
        // fail in jsonMember and blame the key "id".
        if (!item.is_object()) {
            typeError("highlights", "an array of objects", item);
        }
        list << HighlightSummary::fromResponseJSON(item);
    }
    return list;
}

} // namespace

Summary Summary::fromResponseJSON(const Json& json) {
    // Read in field order so that the first wrong key is the one reported.
    QString id_ = idText(json, "id");
    QString type = requiredText(json, "summarizationType");
    QStringList categories = textList(json, "summarizationCategories");
    // When there is no title this already reads "summaryText", so a bad summary text is reported
    // from here before the next line gets to it.
    QString title = summaryTitleOf(json);
    QString body = requiredText(json, "summaryText");
    const DateTime start = dateTime(json, "startDate");
    const DateTime end = dateTime(json, "endDate");
    QList<HighlightSummary> highlights = highlightSummaries(json);
    const bool processed_ = flagFromOne(json, "processed");
    QString user = requiredText(json, "userId");
    QString source_ = requiredText(json, "source");
    return Summary(std::move(id_), std::move(type), std::move(categories), std::move(title), std::move(body),
                   start, end, std::move(highlights), processed_, std::move(user), std::move(source_));
}

QString Summary::toString() const {
    // text() has no overload for a list of HighlightSummary, so each entry is turned into text
    // first and the QStringList overload adds the brackets.
    QStringList highlights;
    for (const HighlightSummary& h : highlightIds) {
        highlights << h.toString();
    }
    return TextForm("Summary")
        .field("id", id)
        .field("summarizationType", summarizationType)
        .field("summarizationCategories", summarizationCategories)
        .field("summaryTitle", summaryTitle)
        .field("summaryText", summaryText)
        .field("startDate", startDate)
        .field("endDate", endDate)
        .field("highlightIds", highlights)
        .field("processed", processed)
        .field("userId", userId)
        .field("source", source)
        .done();
}

HighlightTotals::HighlightTotals(qint64 productivity_, qint64 technology_, qint64 learning_, qint64 business_,
                                 qint64 total_)
    : productivity(productivity_)
    , technology(technology_)
    , learning(learning_)
    , business(business_)
    , total(total_) {}

HighlightTotals HighlightTotals::fromResponseJSON(const Json& json) {
    // Read into locals because C++ leaves the evaluation order of constructor arguments open; this
    // way the first wrong key in field order is the one reported. The total is taken as sent and
    // not compared with the sum of the other four.
    const qint64 productivity_ = requiredInteger(json, "productivity");
    const qint64 technology_ = requiredInteger(json, "technology");
    const qint64 learning_ = requiredInteger(json, "learning");
    const qint64 business_ = requiredInteger(json, "business");
    const qint64 total_ = requiredInteger(json, "total");
    return HighlightTotals(productivity_, technology_, learning_, business_, total_);
}

QString HighlightTotals::toString() const {
    return TextForm("HighlightTotals")
        .field("productivity", productivity)
        .field("technology", technology)
        .field("learning", learning)
        .field("business", business)
        .field("total", total)
        .done();
}

NotificationConfig::NotificationConfig(QString email_, QString frequency_, DateTime startDate_, bool enabled_)
    : email(std::move(email_))
    , frequency(std::move(frequency_))
    , startDate(startDate_)
    , enabled(enabled_) {}

NotificationConfig NotificationConfig::fromResponseJSON(const Json& json) {
    QString email_ = requiredText(json, "email");
    QString frequency_ = requiredText(json, "frequency");
    const DateTime start = dateTime(json, "startDate");
    const bool enabled_ = requiredBoolean(json, "enabled");
    NotificationConfig config(std::move(email_), std::move(frequency_), start, enabled_);
    // Only a boolean counts; older servers do not send the key at all.
    const auto confirmed = json.find("emailConfirmed");
    if (confirmed != json.end() && confirmed->is_boolean()) {
        config.emailConfirmed = confirmed->get<bool>();
    }
    // A missing or null size keeps DefaultReviewSize. Anything else must be an integer, or
    // requiredInteger throws.
    const Json& size = jsonMember(json, "reviewSize");
    if (!size.is_null()) {
        // Out-of-range sizes are pulled to the nearest limit: 0 becomes 1 and 40 becomes 15.
        // Clamping in 64 bits before the cast matters: 4294967301 gives 15, where narrowing to a
        // 32-bit int first would leave 5.
        config.reviewSize =
            int(std::clamp<qint64>(requiredInteger(json, "reviewSize"), MinReviewSize, MaxReviewSize));
    }
    config.reviewEmail = optionalBoolean(json, "reviewEmail", false);
    return config;
}

// The confirmation state and the two review settings are left out of the text as well.
QString NotificationConfig::toString() const {
    return TextForm("NotificationConfig")
        .field("email", email)
        .field("frequency", frequency)
        .field("startDate", startDate)
        .done();
}

DailyUsageLimit::DailyUsageLimit(qint64 highlightsCount_, qint64 highlightsMax_, qint64 summariesCount_,
                                 qint64 summariesMax_)
    : highlightsCount(highlightsCount_)
    , highlightsMax(highlightsMax_)
    , summariesCount(summariesCount_)
    , summariesMax(summariesMax_) {}

// All four numbers are required, and a count above its maximum is accepted as it is.
DailyUsageLimit DailyUsageLimit::fromResponseJSON(const Json& json) {
    const qint64 highlightsCount_ = requiredInteger(json, "highlightsCount");
    const qint64 highlightsMax_ = requiredInteger(json, "highlightsMax");
    const qint64 summariesCount_ = requiredInteger(json, "summariesCount");
    const qint64 summariesMax_ = requiredInteger(json, "summariesMax");
    return DailyUsageLimit(highlightsCount_, highlightsMax_, summariesCount_, summariesMax_);
}

QString DailyUsageLimit::toString() const {
    return TextForm("UsageLimit")
        .field("highlightsCount", highlightsCount)
        .field("highlightsMax", highlightsMax)
        .field("summariesCount", summariesCount)
        .field("summariesMax", summariesMax)
        .done();
}

namespace {

// The strict counterpart to highlightSummaries: null or an absent key throws instead of giving an
// empty list. The reference points into `object` and lives only as long as it does.
const Json& requiredArray(const Json& object, const char* key) {
    const Json& value = jsonMember(object, key);
    if (!value.is_array()) {
        typeError(key, "an array", value);
    }
    return value;
}

std::optional<qint64> optionalInteger(const Json& object, const char* key) {
    // requiredInteger refuses null, so the absent case has to be settled first. A value that is
    // present must still be an integer.
    if (jsonMember(object, key).is_null()) {
        return std::nullopt;
    }
    return requiredInteger(object, key);
}

} // namespace

ImportReport ImportReport::fromResponseJSON(const Json& json) {
    ImportReport report;
    report.format = requiredText(json, "format");
    report.records = requiredInteger(json, "records");
    report.added = requiredInteger(json, "added");
    report.duplicates = requiredInteger(json, "duplicates");
    report.notesAttached = requiredInteger(json, "notesAttached");
    // No test of its own is needed: if "skipped" is absent this is null, which is no object, so
    // the first read below throws with the key "bookmark".
    const Json& skipped = jsonMember(json, "skipped");
    // The values must follow the field order of ImportReport::Skipped, as nothing but position
    // ties them together; swapping two would compile and mix up the counts. Braces also fix the
    // reading order from left to right.
    report.skipped = {requiredInteger(skipped, "bookmark"), requiredInteger(skipped, "clippingLimit"),
                      requiredInteger(skipped, "empty"), requiredInteger(skipped, "unreadable")};
    // An empty array is fine and adds nothing. An entry that is no object throws on its first key,
    // "record".
    for (const Json& error : requiredArray(json, "errors")) {
        report.errors.append({requiredInteger(error, "record"), optionalInteger(error, "line"),
                              requiredText(error, "reason")});
    }
    // A "createdDate" without a zone is taken as local time here, as in
    // Highlight::fromResponseJSON and unlike Highlight::fromMap.
    for (const Json& passage : requiredArray(json, "preview")) {
        report.preview.append({requiredText(passage, "content"), optionalText(passage, "source"),
                               dateTime(passage, "createdDate")});
    }
    return report;
}

// The skip reasons are folded into one sum, so 1 bookmark and 2 empty records print as "skipped:
// 3". The casts to qint64 pick the integer overload of text() whatever type size() returns.
QString ImportReport::toString() const {
    return TextForm("ImportReport")
        .field("format", format)
        .field("records", records)
        .field("added", added)
        .field("duplicates", duplicates)
        .field("notesAttached", notesAttached)
        .field("skipped", skipped.total())
        .field("errors", qint64(errors.size()))
        .field("preview", qint64(preview.size()))
        .done();
}
