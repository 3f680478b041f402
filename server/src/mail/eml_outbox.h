#pragma once
// A folder of .eml files that something else picks up (a developer, a test, a relay).

#include <filesystem>
#include <string>

namespace lumiquill::server::mail {

// Writes `message` as a new .eml file in `folder` and returns its path. The folder is created readable
// by the owner only, since messages carry codes and personal summaries. The file appears complete or not
// at all: it is written under a hidden temporary name, synced, then renamed. Names start with the time in
// microseconds, so a listing sorts in sending order, and end in random digits, so they never collide.
// Throws MailError when the file cannot be written.
std::filesystem::path writeEml(const std::filesystem::path& folder, const std::string& message);

} // namespace lumiquill::server::mail
