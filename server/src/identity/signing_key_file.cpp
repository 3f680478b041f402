/*
 * Gives the server a signing key that persists across restarts. When the file does not exist, a
 * new key is generated, written to a temporary file and linked to its final name; in either case
 * the key returned is the one read from that final name.
 */
#include "identity/signing_key_file.h"

#include "identity/random_ids.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace lumiquill::server::identity {

namespace {

std::runtime_error systemError(const std::string& what, const std::filesystem::path& file) {
    return std::runtime_error(what + " " + file.string() + ": " + std::strerror(errno));
}

auth::RsaKey readKey(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw systemError("cannot read the signing key", file);
    }
    std::stringstream text;
    text << in.rdbuf();
    auto key = auth::RsaKey::fromPrivatePem(text.str());
    if (!key) {
        throw std::runtime_error("the signing key " + file.string() + " is not an RSA private key");
    }
    return *key;
}

// Writes the PEM into a fresh 0600 file beside the target, then links it into place; link() never
// replaces an existing file, so a second server starting at the same moment keeps the first key.
void writeNewKey(const std::filesystem::path& file, const std::string& pem) {
    const auto temp = file.parent_path() / (file.filename().string() + "." + randomId("tmp"));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw systemError("cannot create", temp);
    }
    size_t written = 0;
    // write() may take only part of the data or be interrupted by a signal, so the loop goes on
    // from the bytes already accepted.
    while (written < pem.size()) {
        const ssize_t n = ::write(fd, pem.data() + written, pem.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            throw systemError("cannot write", temp);
        }
        written += static_cast<size_t>(n);
    }
    // Syncing before the link means the final name does not appear until the key's contents have
    // been flushed.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = synced && ::link(temp.c_str(), file.c_str()) == 0;
    // unlink may overwrite errno, which is still needed to tell the failures apart.
    const int linkErrno = errno;
    ::unlink(temp.c_str());
    // EEXIST means another server stored its key first, which counts as success. It is trusted
    // only when synced, because otherwise link was not called.
    if (!linked && !(synced && linkErrno == EEXIST)) {
        errno = linkErrno;
        throw systemError("cannot store the signing key", file);
    }
}

} // namespace

auth::RsaKey loadOrCreateSigningKey(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(file.parent_path());
        writeNewKey(file, auth::RsaKey::generate(2048).privatePem());
    }
    // Reading back also after writing matters when two servers race: the one whose link failed
    // returns the winner's key, not the one it generated.
    return readKey(file);
}

} // namespace lumiquill::server::identity
