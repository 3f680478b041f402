#pragma once
// Cuts a highlight into sentences: after ".", "!" or "?" followed by a blank (or the end), and at line
// breaks, since highlights are often copied lists. Known abbreviations ("e.g.", "Dr.") do not end a
// sentence. List markers at the start of a line are dropped; inner runs of whitespace become one blank.

#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server {

std::vector<std::string> splitSentences(std::string_view text);

} // namespace lumiquill::server
