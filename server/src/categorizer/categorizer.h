#pragma once
// Assigns category codes to a highlight's text.

#include "store/records.h"

#include <memory>
#include <string_view>
#include <vector>

namespace lumiquill::server {

class Categorizer {
public:
    virtual ~Categorizer() = default;
    // Up to three categories, most likely first, each with its family in lower case ("productivity").
    virtual std::vector<Category> categorize(std::string_view text) const = 0;
};

// The classifier the server runs with.
std::unique_ptr<Categorizer> makeDefaultCategorizer();

} // namespace lumiquill::server
