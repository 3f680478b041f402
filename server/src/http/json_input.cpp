/*
 * Checks and extracts the fields of a JSON request body, throwing an HttpError at the first
 * problem. parseJsonObject comes first; the field readers take the object it returns. They share
 * one lookup that treats an absent field and a null one alike, and each reader decides whether
 * that is an error, nullopt or an empty list. Wrong types give an invalid_field error, while
 * exceeded limits go through payloadTooLarge.
 */
#include "http/json_input.h"

#include "http/errors.h"

namespace lumiquill::server {
namespace {

HttpError wrongType(const std::string& field, const std::string& expected) {
    return badRequest("invalid_field", "Field \"" + field + "\" must be " + expected);
}

// Both {} and {"a":null} give nullptr for "a". The pointer refers into the given object, so it is
// valid only while that object lives unchanged.
const nlohmann::json* find(const nlohmann::json& object, const std::string& field) {
    const auto it = object.find(field);
    return (it == object.end() || it->is_null()) ? nullptr : &*it;
}

// Counts bytes, not characters: "é" in UTF-8 takes two. A value of exactly maxBytes passes.
void checkLength(const std::string& field, const std::string& value, std::size_t maxBytes) {
    if (value.size() > maxBytes) {
        throw payloadTooLarge("Field \"" + field + "\" is longer than " + std::to_string(maxBytes) +
                              " bytes");
    }
}

} // namespace

nlohmann::json parseJsonObject(const std::string& body) {
    // The parser rejects malformed UTF-8 inside strings, so every stored text is valid UTF-8.
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    // With exceptions turned off, the parser reports failure by returning a discarded value, which
    // must be tested before anything else is done with it.
    if (parsed.is_discarded()) {
        throw badRequest("invalid_json", "The request body is not valid JSON (UTF-8)");
    }
    // Texts such as [1] or "x" are valid JSON but have no fields to look up.
    if (!parsed.is_object()) {
        throw badRequest("invalid_json", "The request body must be a JSON object");
    }
    return parsed;
}

std::string requiredString(const nlohmann::json& object, const std::string& field, std::size_t maxBytes,
                           bool allowEmpty) {
    const nlohmann::json* value = find(object, field);
    if (!value) {
        throw badRequest("missing_field", "Field \"" + field + "\" is required");
    }
    if (!value->is_string()) {
        throw wrongType(field, "a string");
    }
    // A reference avoids copying the text before its checks pass; get_ref would throw on another
    // type, so the string test has to come first.
    const auto& text = value->get_ref<const std::string&>();
    if (text.empty() && !allowEmpty) {
        throw badRequest("invalid_field", "Field \"" + field + "\" must not be empty");
    }
    checkLength(field, text, maxBytes);
    return text;
}

// An empty string counts as a value: {"a":""} returns "", not nullopt, so callers can tell
// clearing a field from leaving it out.
std::optional<std::string> optionalString(const nlohmann::json& object, const std::string& field,
                                          std::size_t maxBytes) {
    const nlohmann::json* value = find(object, field);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw wrongType(field, "a string or null");
    }
    checkLength(field, value->get_ref<const std::string&>(), maxBytes);
    return value->get<std::string>();
}

bool requiredBool(const nlohmann::json& object, const std::string& field) {
    const nlohmann::json* value = find(object, field);
    if (!value) {
        throw badRequest("missing_field", "Field \"" + field + "\" is required");
    }
    // There is no conversion: 0, 1 and "true" are refused.
    if (!value->is_boolean()) {
        throw wrongType(field, "true or false");
    }
    return value->get<bool>();
}

std::vector<std::string> stringArray(const nlohmann::json& object, const std::string& field,
                                     std::size_t maxItems, std::size_t maxItemBytes) {
    const nlohmann::json* value = find(object, field);
    if (!value) {
        return {};
    }
    if (!value->is_array()) {
        throw wrongType(field, "an array of strings");
    }
    // The count is checked before any item is copied. With maxItems 2, two items pass and a third
    // is refused.
    if (value->size() > maxItems) {
        throw payloadTooLarge("Field \"" + field + "\" has more than " + std::to_string(maxItems) + " items");
    }
    std::vector<std::string> items;
    for (const auto& item : *value) {
        // A null item is an error, although null for the whole field reads as an empty list. Empty
        // strings and duplicates are kept.
        if (!item.is_string()) {
            throw wrongType(field, "an array of strings");
        }
        checkLength(field, item.get_ref<const std::string&>(), maxItemBytes);
        items.push_back(item.get<std::string>());
    }
    return items;
}

} // namespace lumiquill::server
