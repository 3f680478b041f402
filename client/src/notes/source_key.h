#pragma once

#include "core/entities.h"

#include <QString>
#include <optional>

namespace lumiquill::notes {

// What a notes file stands for: a source exactly as the library spells it, or nothing for the highlights
// that have none (an empty source counts as none, since it has no title to show either).
using SourceKey = std::optional<QString>;

inline SourceKey sourceKeyOf(const Highlight& highlight) {
    if (!highlight.source || highlight.source->isEmpty()) {
        return std::nullopt;
    }
    return highlight.source;
}

} // namespace lumiquill::notes
