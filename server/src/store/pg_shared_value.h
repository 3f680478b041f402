#pragma once
// Values every instance on one PostgreSQL database must share, created once: the first instance to
// need one creates it under a lock, every later one (and any racing with it) reads that same value.

#include <functional>
#include <string>

namespace lumiquill::server {

// The value stored under `name`, or the one `create` makes, stored if none was. Throws StoreError.
std::string loadOrCreateSharedValue(const std::string& databaseUrl, const std::string& name,
                                    const std::function<std::string()>& create);

} // namespace lumiquill::server
