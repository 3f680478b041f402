#pragma once
// Plain text made safe to put into HTML, in element content and in double-quoted attributes.

#include <string>

namespace lumiquill::server::mail {

std::string escapeHtml(const std::string& text);

} // namespace lumiquill::server::mail
