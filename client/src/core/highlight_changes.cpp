/*
 * Decodes one page of the change feed and checks the type of each member it uses.
 * fromResponseJSON() hands every entry to changeFromJSON(), which reads the id, then the deleted
 * flag, then the highlight if there is one. A bad member throws EntityTypeError through all of
 * them, so the caller gets a whole page or none, and no cursor that would lead past an unread
 * entry.
 */
#include "core/highlight_changes.h"

#include <QStringList>
#include <string>

namespace {

QString requiredString(const Json& object, const char* key) {
    const Json& value = jsonMember(object, key);
    // The type test must come first: get_ref throws the JSON library's own exception when the
    // value is not a string.
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        throw EntityTypeError(key, std::string("\"") + key + "\": expected a non-empty string");
    }
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Ids travel as text or, like a highlight's own, as a whole number.
QString idOf(const Json& json) {
    const Json& id = jsonMember(json, "id");
    // The number 42 and the text "42" both give the id "42", so the two forms compare equal. A
    // number with a fraction part, even 42.0, falls through and is refused as not being a string.
    if (id.is_number_integer()) {
        return QString::number(id.get<qint64>());
    }
    return requiredString(json, "id");
}

HighlightChange changeFromJSON(const Json& json) {
    // The change starts out as a deletion, with no highlight, and stays one unless the flag below
    // is false. A highlight sent along with a deleted entry is not looked at.
    HighlightChange change{idOf(json), std::nullopt};
    const Json& deleted = jsonMember(json, "deleted");
    if (!deleted.is_boolean()) {
        throw EntityTypeError("deleted", "\"deleted\": expected true or false");
    }
    if (!deleted.get<bool>()) {
        const Json& highlight = jsonMember(json, "highlight");
        if (!highlight.is_object()) {
            throw EntityTypeError("highlight",
                                  "\"highlight\": expected the highlight of an entry not deleted");
        }
        change.highlight = Highlight::fromResponseJSON(highlight);
        // The entry's id names the highlight, whatever its body says.
        change.highlight->id = change.id;
    }
    return change;
}

} // namespace

HighlightChangesPage HighlightChangesPage::fromResponseJSON(const Json& json) {
    const Json& changes = jsonMember(json, "changes");
    // The loop below would take null for an empty list and would walk the values of an object
    // without complaint, so anything but an array is turned away here.
    if (!changes.is_array()) {
        throw EntityTypeError("changes", "\"changes\": expected an array");
    }
    HighlightChangesPage page;
    page.changes.reserve(changes.size());
    for (const Json& item : changes) {
        page.changes.push_back(changeFromJSON(item));
    }
    // Required even when the list is empty, because the next request needs a place to go on from.
    page.cursor = requiredString(json, "cursor");
    const Json& more = jsonMember(json, "more");
    if (!more.is_boolean()) {
        throw EntityTypeError("more", "\"more\": expected true or false");
    }
    page.more = more.get<bool>();
    return page;
}

QString HighlightChangesPage::toString() const {
    QStringList texts;
    for (const HighlightChange& change : changes) {
        // The presence of the highlight is what tells the two kinds apart, the same test as in
        // deleted().
        texts << (change.highlight ? change.highlight->toString() : QStringLiteral("deleted ") + change.id);
    }
    return QStringLiteral("HighlightChangesPage{changes: [") + texts.join(QStringLiteral(", ")) +
           QStringLiteral("], cursor: ") + cursor + QStringLiteral(", more: ") +
           (more ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('}');
}
