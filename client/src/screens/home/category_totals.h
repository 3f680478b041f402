#pragma once

#include "core/entities.h"

#include <QList>
#include <QString>
#include <optional>

// One card of Home's "AI Suggested Categories": a category group's label, its number of highlights and
// its Material icon.
struct CategoryEntry {
    QString title;
    qint64 count = 0;
    QString icon;
    friend bool operator==(const CategoryEntry&, const CategoryEntry&) = default;
};

// The four entries in card order (Productivity, Technology, Learning, Business); every count is 0
// without totals. The totals' `total` is not shown.
QList<CategoryEntry> categoryEntries(const std::optional<HighlightTotals>& totals);
