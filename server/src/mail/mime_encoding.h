#pragma once
// Transfer and header encodings for outgoing mail (RFC 2045, RFC 2047). Output lines end in CRLF and
// stay far below the 998-byte limit.

#include <string>
#include <string_view>

namespace lumiquill::server::mail {

// Quoted-printable body: "\n", "\r\n" and a lone "\r" all become hard CRLF breaks; lines are soft-broken
// at 76 characters.
std::string encodeQuotedPrintable(std::string_view text);

// An unstructured header value (Subject, a display name) as it follows "Name: ". Line breaks and other
// control characters become spaces, so the value cannot start a header of its own. Plain ASCII is folded
// at spaces; anything else becomes UTF-8 encoded-words, one per folded line. `nameLength` is the length
// of "Name: " on the first line.
std::string encodeHeaderText(std::string_view text, std::size_t nameLength);

// A display name for From: as it is when it is a plain atom sequence, else quoted or encoded.
std::string encodeDisplayName(std::string_view name);

std::string base64(std::string_view bytes);

} // namespace lumiquill::server::mail
