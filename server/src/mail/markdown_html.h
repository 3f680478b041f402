#pragma once
// Markdown to HTML that is safe to put in an e-mail.

#include <string>

namespace lumiquill::server::mail {

// CommonMark through cmark: headings, lists, emphasis, code and quotes come through. Raw HTML is dropped,
// everything else is escaped, links keep only http and https targets (other links become their text),
// images become their alt text, and list items starting "[ ]" or "[x]" show as check boxes.
std::string markdownToSafeHtml(const std::string& markdown);

} // namespace lumiquill::server::mail
