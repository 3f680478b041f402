/*
 * Formats each request into a line before taking the lock, then writes it under the mutex, so
 * concurrent callers' lines stay whole.
 */
#include "http/access_log.h"

#include <ostream>

namespace lumiquill::server {
namespace {

std::string printable(const std::string& text, std::size_t maxLength) {
    std::string result;
    for (const char c : text.substr(0, maxLength)) {
        // Where char is signed, bytes from 0x80 up would otherwise compare as negative and become
        // '?'.
        const auto byte = static_cast<unsigned char>(c);
        result.push_back(byte <= 0x20 || byte == 0x7F ? '?' : c);
    }
    return result;
}

} // namespace

std::string accessLogLine(const std::string& method, const std::string& path, int status, long long millis) {
    // Longer values are cut without a mark: a 600-byte path logs its first 512.
    return printable(method, 16) + ' ' + printable(path, 512) + ' ' + std::to_string(status) + ' ' +
           std::to_string(millis) + "ms";
}

void AccessLog::write(const std::string& method, const std::string& path, int status, long long millis) {
    const std::string line = accessLogLine(method, path, status, millis);
    std::lock_guard lock(mutex_);
    out_ << line << std::endl;
}

} // namespace lumiquill::server
