/*
 * Opens the lock file and takes the flock without waiting, so a second holder fails at once
 * instead of queueing, and closing the descriptor releases the lock.
 */
#include "store/exclusive_file_lock.h"

#include "store/store_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumiquill::server {

ExclusiveFileLock::ExclusiveFileLock(const std::string& path)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0) {
        throw StoreError("cannot open " + path + ": " + std::strerror(errno));
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // close() may overwrite errno, so it is saved first. The descriptor is closed here because
        // a constructor that throws never has its destructor run.
        const int error = errno;
        ::close(fd_);
        throw StoreError(error == EWOULDBLOCK
                             ? path + " is held by another lumiquill-server on the same database"
                             : "cannot lock " + path + ": " + std::strerror(error));
    }
}

ExclusiveFileLock::~ExclusiveFileLock() {
    ::close(fd_);
}

} // namespace lumiquill::server
