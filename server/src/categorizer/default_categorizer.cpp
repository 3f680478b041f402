// The classifier library behind the Categorizer interface.

#include "categorizer/categorizer.h"
#include "categorizer/lexicon_classifier.h"

namespace lumiquill::server {
namespace {

class LibraryCategorizer final : public Categorizer {
public:
    std::vector<Category> categorize(std::string_view text) const override {
        std::vector<Category> result;
        // The qualified name reaches the free function; unqualified, it would find this member.
        // The reference is non-const so that each code can be moved out.
        for (std::string& code : lumiquill::server::categorize(text)) {
            // Looked up before the move below, which leaves the code's content unspecified.
            const auto family = familyOf(code);
            result.push_back({std::move(code), family ? std::string(familyName(*family)) : std::string()});
        }
        return result;
    }
};

} // namespace

std::unique_ptr<Categorizer> makeDefaultCategorizer() {
    return std::make_unique<LibraryCategorizer>();
}

} // namespace lumiquill::server
