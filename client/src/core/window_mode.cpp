/*
 * Decides from the last start argument whether this process is a capture window, and reads that
 * window's text and source.
 */
#include "core/window_mode.h"

#include <nlohmann/json.hpp>

WindowMode windowModeFromArguments(const QStringList& arguments) {
    if (arguments.isEmpty())
        return {};
    // With exceptions turned off, text that is not JSON yields a discarded value, which fails the
    // object check below.
    const auto json = nlohmann::ordered_json::parse(arguments.last().toStdString(), nullptr, false);
    if (!json.is_object())
        return {};
    const auto type = json.find("type");
    if (type == json.end() || *type != "child")
        return {};

    const auto text = [&json](const char* name) -> std::optional<QString> {
        const auto value = json.find(name);
        if (value == json.end() || value->is_null())
            return std::nullopt;
        // Thrown only once "type" is "child", so ordinary arguments cannot raise it.
        if (!value->is_string())
            throw WindowArgumentsError(std::string("window arguments: \"") + name +
                                       "\" must be text or null, got " + value->type_name());
        return QString::fromStdString(value->get<std::string>());
    };
    return {true, text("highlight"), text("source")};
}
