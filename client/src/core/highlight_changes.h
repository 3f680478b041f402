#pragma once

#include "core/entities.h"

#include <QString>
#include <optional>
#include <vector>

// One entry of the user's change feed: a highlight as it now stands, or the id of one that was deleted.
struct HighlightChange {
    QString id;
    std::optional<Highlight> highlight; // none: deleted

    bool deleted() const { return !highlight.has_value(); }
};

// One page of GET /api/v1/highlights/changes: the changes after the cursor the request named, in the order
// they were made, each id at most once; `cursor` is where the next request goes on from (also when the page
// is empty), and `more` says that another page follows at once.
struct HighlightChangesPage {
    std::vector<HighlightChange> changes;
    QString cursor;
    bool more = false;

    static HighlightChangesPage fromResponseJSON(const Json& json);
    // For diagnostics: each change (the highlight, or "deleted <id>"), the cursor and the flag.
    QString toString() const;
};
