#pragma once
// The one error every store operation throws.

#include <stdexcept>

namespace lumiquill::server {

// A storage failure (I/O, corruption, exhausted retries). Handlers let it reach the error wrapper,
// which answers 500 without revealing the details.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace lumiquill::server
