#pragma once

#include "core/entities.h"

#include <QList>
#include <QString>
#include <optional>

// One answer page of the highlight search: each highlight with the snippet the server cut around its
// first match, and the cursor of the next page (none after the last). Marks count UTF-16 code units of
// the snippet's text, as QString does, sorted and not overlapping; the reader drops any that fall
// outside the text, so a painter can trust them.
struct TextMark {
    int start;
    int length;

    bool operator==(const TextMark&) const = default;
};

struct HighlightSnippet {
    QString text;
    QList<TextMark> marks;

    static HighlightSnippet fromResponseJSON(const Json& json);
};

struct HighlightSearchHit {
    Highlight highlight;
    HighlightSnippet snippet;

    // A highlight item of the search answer: the usual highlight JSON and its "snippet".
    static HighlightSearchHit fromResponseJSON(const Json& json);
};

struct HighlightSearchPage {
    QList<HighlightSearchHit> hits;
    std::optional<QString> nextCursor;

    static HighlightSearchPage fromResponseJSON(const Json& json);
    // For diagnostics: each hit's highlight and snippet, then the cursor.
    QString toString() const;
};
