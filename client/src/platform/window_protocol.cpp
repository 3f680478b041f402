/*
 * Turns commands and method calls into single lines of JSON and back, and cuts a received byte
 * stream into such lines. A caller that appends incoming bytes to a buffer takes the complete
 * lines out with takeLines() and hands them to the decoder for their direction. The decoders check
 * the members they need for presence, type and range and give nothing on the first mismatch, so a
 * caller gets a whole message or none. No state is kept here between calls; a partial line stays
 * in the caller's buffer.
 */
#include "platform/window_protocol.h"

#include <climits>
#include <iterator>
#include <nlohmann/json.hpp>

namespace WindowProtocol {

namespace {

using Json = nlohmann::ordered_json;

// Indexed by the value of Command::Kind in both directions, so the order must match the enum's:
// SetFrame is 1 and gives "setFrame". A new kind needs its name at the same position, or
// encodeCommand() picks a wrong entry or reads past the end.
constexpr const char* kCommandNames[] = {"setTitle", "setFrame", "center", "show", "close", "setArguments"};

// dump() without an indent writes no line breaks and escapes those inside strings, so the '\n'
// added here is the one takeLines() splits on.
QByteArray toLine(const Json& json) {
    return QByteArray::fromStdString(json.dump()) + '\n';
}

std::optional<Json> parseObject(const QByteArray& line) {
    // The false turns exceptions off: malformed or empty text gives a discarded value instead of a
    // throw. Valid JSON that is not an object, such as a bare number, is refused too, as the
    // members are looked up by name.
    Json json = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

std::optional<QString> stringMember(const Json& json, const char* name) {
    const auto it = json.find(name);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<int> intMember(const Json& json, const char* name) {
    const auto it = json.find(name);
    if (it == json.end() || !it->is_number_integer())
        return std::nullopt;
    // Read wider than int so that the check below sees a value such as 2147483648, which a direct
    // read as int would wrap to a negative number.
    const auto value = it->get<long long>();
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return int(value);
}

// 0 when absent; nothing when present but not a 32-bit X time.
std::optional<quint32> optionalUserTime(const Json& json) {
    const auto it = json.find("userTime");
    if (it == json.end())
        return 0;
    // The parser stores non-negative integers as unsigned, so this test refuses negative numbers,
    // fractions and strings alike.
    if (!it->is_number_unsigned() || it->get<unsigned long long>() > UINT32_MAX)
        return std::nullopt;
    return quint32(it->get<unsigned long long>());
}

std::optional<QRect> frameOf(const Json& json) {
    const auto left = intMember(json, "left");
    const auto top = intMember(json, "top");
    const auto width = intMember(json, "width");
    const auto height = intMember(json, "height");
    // The position may be negative, but the size may not; a width or height of 0 passes.
    if (!left || !top || !width || !height || *width < 0 || *height < 0)
        return std::nullopt;
    return QRect(*left, *top, *width, *height);
}

} // namespace

QByteArray encodeCommand(const Command& command) {
    Json json;
    json["command"] = kCommandNames[int(command.kind)];
    if (command.kind == Command::Kind::SetTitle)
        json["title"] = command.title.toStdString();
    if (command.kind == Command::Kind::SetFrame) {
        json["left"] = command.frame.left();
        json["top"] = command.frame.top();
        json["width"] = command.frame.width();
        json["height"] = command.frame.height();
    }
    if (command.kind == Command::Kind::SetArguments)
        json["arguments"] = command.arguments.toStdString();
    // 0 means no time and is left out; optionalUserTime() turns the missing member back into 0, so
    // the decoded command equals the encoded one.
    if (command.kind == Command::Kind::Show && command.userTime != 0)
        json["userTime"] = command.userTime;
    return toLine(json);
}

std::optional<Command> decodeCommand(const QByteArray& line) {
    const std::optional<Json> json = parseObject(line);
    if (!json)
        return std::nullopt;
    const std::optional<QString> name = stringMember(*json, "command");
    if (!name)
        return std::nullopt;
    for (int kind = 0; kind < int(std::size(kCommandNames)); ++kind) {
        if (*name != QLatin1String(kCommandNames[kind]))
            continue;
        // The position in the table is the kind. Center and Close carry no members and pass the
        // chain below unchanged.
        Command command{Command::Kind(kind), {}, {}};
        if (command.kind == Command::Kind::SetTitle) {
            const auto title = stringMember(*json, "title");
            if (!title)
                return std::nullopt;
            command.title = *title;
        } else if (command.kind == Command::Kind::SetFrame) {
            const auto frame = frameOf(*json);
            if (!frame)
                return std::nullopt;
            command.frame = *frame;
        } else if (command.kind == Command::Kind::Show) {
            // Optional: a show without it opens the window as before.
            const auto userTime = optionalUserTime(*json);
            if (!userTime)
                return std::nullopt;
            command.userTime = *userTime;
        } else if (command.kind == Command::Kind::SetArguments) {
            const auto arguments = stringMember(*json, "arguments");
            if (!arguments)
                return std::nullopt;
            command.arguments = *arguments;
        }
        return command;
    }
    return std::nullopt;
}

QByteArray encodeMethodCall(const MethodCall& call) {
    Json json;
    json["target"] = call.target;
    json["method"] = call.method.toStdString();
    json["argument"] = call.argument.toStdString();
    return toLine(json);
}

std::optional<MethodCall> decodeMethodCall(const QByteArray& line) {
    const std::optional<Json> json = parseObject(line);
    if (!json)
        return std::nullopt;
    const auto target = intMember(*json, "target");
    const auto method = stringMember(*json, "method");
    const auto argument = stringMember(*json, "argument");
    if (!target || !method || !argument)
        return std::nullopt;
    return MethodCall{*target, *method, *argument};
}

QList<QByteArray> takeLines(QByteArray& buffer) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    // `start` is the first byte not yet taken. For "a\nb\nc" the loop takes "a" and "b", leaves
    // `start` at 4, and "c" stays in the buffer. Two '\n' in a row give an empty line, which the
    // decoders refuse.
    for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n', start)) {
        lines.append(buffer.mid(start, end - start));
        start = end + 1;
    }
    // Removed once after the loop, so the remaining bytes are not moved again for each line.
    // Without a '\n', `start` is 0 and the buffer stays as it is.
    buffer.remove(0, start);
    return lines;
}

} // namespace WindowProtocol
