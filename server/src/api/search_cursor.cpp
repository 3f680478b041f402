#include "api/search_cursor.h"

#include "util/token_hash.h"
#include "util/uuid.h"

#include <charconv>
#include <cmath>

namespace lumiquill::server {
namespace {

constexpr std::size_t kScopeDigits = 16;

std::string scopeMark(const SearchScope& scope) {
    const std::string key =
        std::to_string(scope.userId.size()) + ':' + scope.userId + '\n' + scope.zone + '\n' + scope.query;
    return tokenHash(key).substr(0, kScopeDigits);
}

} // namespace

// The fields, separated by '|': the scope's mark, the score, createdAt and the id; in hex.
std::string encodeSearchCursor(const SearchPosition& position, const SearchScope& scope) {
    char score[32];
    const auto end = std::to_chars(score, score + sizeof score, position.score).ptr;
    return lowerHex(scopeMark(scope) + '|' + std::string(score, end) + '|' +
                    std::to_string(position.createdAt) + '|' + position.id);
}

std::optional<SearchPosition> decodeSearchCursor(const std::string& cursor, const SearchScope& scope) {
    const auto text = bytesFromHex(cursor);
    if (!text || text->size() < kScopeDigits + 1 || text->compare(0, kScopeDigits, scopeMark(scope)) != 0 ||
        (*text)[kScopeDigits] != '|') {
        return std::nullopt;
    }
    const char* pos = text->data() + kScopeDigits + 1;
    const char* last = text->data() + text->size();
    SearchPosition position;
    auto read = std::from_chars(pos, last, position.score);
    if (read.ec != std::errc() || read.ptr == last || *read.ptr != '|' || !std::isfinite(position.score)) {
        return std::nullopt;
    }
    read = std::from_chars(read.ptr + 1, last, position.createdAt);
    if (read.ec != std::errc() || read.ptr == last || *read.ptr != '|') {
        return std::nullopt;
    }
    position.id.assign(read.ptr + 1, last);
    if (!uuidLike(position.id)) {
        return std::nullopt;
    }
    return position;
}

} // namespace lumiquill::server
