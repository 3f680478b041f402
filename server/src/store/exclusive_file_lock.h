#pragma once

#include <string>

namespace lumiquill::server {

// Holds an exclusive advisory lock (flock) on a file, created when missing, for its lifetime; the
// system drops it when the process ends, however it ends. Throws StoreError when another holder has it.
class ExclusiveFileLock {
public:
    explicit ExclusiveFileLock(const std::string& path);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace lumiquill::server
