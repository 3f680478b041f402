#include "api/change_cursor.h"

#include "util/token_hash.h"
#include "util/uuid.h"

#include <charconv>

namespace lumiquill::server {
namespace {

constexpr std::size_t kMarkDigits = 16;

std::string feedMark(const std::string& userId) {
    return tokenHash("changes\n" + std::to_string(userId.size()) + ':' + userId).substr(0, kMarkDigits);
}

// A whole number from 0 up at `pos`, followed by '|'; the position after the '|'.
const char* readNumber(const char* pos, const char* last, std::int64_t& value) {
    const auto read = std::from_chars(pos, last, value);
    if (read.ec != std::errc() || read.ptr == pos || read.ptr == last || *read.ptr != '|' || value < 0) {
        return nullptr;
    }
    return read.ptr + 1;
}

} // namespace

// The fields, separated by '|': the user's mark, seq, since and the id (empty at a walk's beginning); in hex.
std::string encodeChangeCursor(const ChangePosition& position, const std::string& userId) {
    return lowerHex(feedMark(userId) + '|' + std::to_string(position.seq) + '|' +
                    std::to_string(position.since) + '|' + position.id);
}

std::optional<ChangePosition> decodeChangeCursor(const std::string& cursor, const std::string& userId) {
    const auto text = bytesFromHex(cursor);
    if (!text || text->size() < kMarkDigits + 1 || text->compare(0, kMarkDigits, feedMark(userId)) != 0 ||
        (*text)[kMarkDigits] != '|') {
        return std::nullopt;
    }
    const char* last = text->data() + text->size();
    ChangePosition position;
    const char* pos = readNumber(text->data() + kMarkDigits + 1, last, position.seq);
    pos = pos ? readNumber(pos, last, position.since) : nullptr;
    if (!pos) {
        return std::nullopt;
    }
    position.id.assign(pos, last);
    if (!uuidLike(position.id)) {
        return std::nullopt;
    }
    return position;
}

} // namespace lumiquill::server
