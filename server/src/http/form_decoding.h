#pragma once
// Decoding of what arrives in a request target and in form bodies: percent-encoding, query and
// form-urlencoded text, multipart/form-data. Independent of the HTTP library, so the listener stays
// the only code that knows it.

#include "http/http_types.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server {

// "%41b+c" -> "Ab+c", or with plusIsSpace "Ab c". A '%' not followed by two hex digits stays as it is.
std::string decodePercent(std::string_view text, bool plusIsSpace);

// "a=1&b=x+y&c" -> {a:1, b:"x y", c:""}; names and values percent-decoded.
std::multimap<std::string, std::string> parseQueryText(std::string_view text);

// The parts of a multipart/form-data body; nullopt when the content type has no boundary or the body
// is not well formed.
std::optional<std::vector<FilePart>> parseMultipart(std::string_view contentType, std::string_view body);

// Decodes the body of a form-urlencoded or multipart/form-data request into request.form (and
// request.files; a multipart body is then cleared). Other bodies stay as they are. False when a
// multipart body cannot be read.
bool decodeFormBody(HttpRequest& request);

} // namespace lumiquill::server
