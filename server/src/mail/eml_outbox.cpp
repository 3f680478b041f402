/*
 * Stores a message in steps that keep a half-written file from being taken for a finished one:
 * make the folder, write and sync a hidden temporary file, rename it, then sync the folder. A
 * failed write or rename removes the temporary file and throws MailError; a failed sync of the
 * folder is ignored.
 */
#include "mail/eml_outbox.h"

#include "mail/mailer.h"
#include "mail/random_hex.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lumiquill::server::mail {
namespace {

// Takes the error code as an argument, since other calls may change errno before the text is
// built.
MailError failure(const std::string& what, const std::filesystem::path& path, int error) {
    return MailError("cannot " + what + " " + path.string() + ": " + std::strerror(error));
}

void ensureFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // True only when a folder was made, so the permissions of an existing one are left alone.
    if (std::filesystem::create_directories(folder, error)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    if (error || !std::filesystem::is_directory(folder)) {
        throw failure("create the mail folder", folder, error ? error.value() : ENOTDIR);
    }
}

std::string uniqueStem() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    char time[24];
    // Leading zeros up to 17 digits give the times equal length, so names sorted as text are in
    // time order.
    std::snprintf(time, sizeof time, "%017lld", static_cast<long long>(micros));
    return std::string(time) + "-" + randomHex(8);
}

void writeAll(int fd, const std::string& data, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw failure("write", path, written < 0 ? errno : EIO);
        }
        // write may accept fewer bytes than asked for; the next turn continues after them.
        done += static_cast<std::size_t>(written);
    }
    if (::fsync(fd) != 0) {
        throw failure("sync", path, errno);
    }
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: the file itself is already on disk
        ::close(fd);
    }
}

} // namespace

std::filesystem::path writeEml(const std::filesystem::path& folder, const std::string& message) {
    ensureFolder(folder);
    const std::string stem = uniqueStem();
    const auto temporary = folder / ("." + stem + ".tmp");
    const auto final = folder / (stem + ".eml");
    // O_EXCL fails on a name that already exists instead of overwriting it, and 0600 keeps the
    // message to its owner.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw failure("create", temporary, errno);
    }
    try {
        writeAll(fd, message, temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(temporary.c_str(), final.c_str()) != 0) {
        // Saved first, since unlink may set errno itself.
        const int error = errno;
        ::unlink(temporary.c_str());
        throw failure("rename", temporary, error);
    }
    syncFolder(folder);
    return final;
}

} // namespace lumiquill::server::mail
