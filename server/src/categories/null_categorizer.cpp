// Used while no classifier library is built: highlights are stored without categories.

#include "categories/categorizer.h"

namespace lumiquill::server {
namespace {

class NullCategorizer final : public Categorizer {
public:
    std::vector<Category> categorize(std::string_view) const override { return {}; }
};

} // namespace

std::unique_ptr<Categorizer> makeDefaultCategorizer() {
    return std::make_unique<NullCategorizer>();
}

} // namespace lumiquill::server
