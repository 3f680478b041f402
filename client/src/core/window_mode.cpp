#include "core/window_mode.h"

#include <nlohmann/json.hpp>

WindowMode windowModeFromArguments(const QStringList& arguments) {
    if (arguments.isEmpty())
        return {};
    const auto json = nlohmann::ordered_json::parse(arguments.last().toStdString(), nullptr, false);
    if (!json.is_object())
        return {};
    const auto type = json.find("type");
    if (type == json.end() || *type != "child")
        return {};

    WindowMode mode{true, std::nullopt};
    const auto highlight = json.find("highlight");
    if (highlight == json.end() || highlight->is_null())
        return mode;
    if (!highlight->is_string())
        throw WindowArgumentsError(std::string("window arguments: \"highlight\" must be text or null, got ") +
                                   highlight->type_name());
    mode.highlight = QString::fromStdString(highlight->get<std::string>());
    return mode;
}
