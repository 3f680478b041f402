#pragma once
// Recognises uploaded profile images by their first bytes, never by the name or declared type.

#include <optional>
#include <string>
#include <string_view>

namespace lumiquill::server::identity {

// "image/png", "image/jpeg", "image/gif" or "image/webp"; nullopt for anything else.
std::optional<std::string> detectImageType(std::string_view bytes);

} // namespace lumiquill::server::identity
