#pragma once

#include "core/entities.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the reader answers to a highlight of the review: when to see it again (soon, later, eventually),
// never again (discard), or the favourite mark set or cleared.
enum class ReviewAction { Soon, Later, Eventually, Discard, Favourite, Unfavourite };

// The word the server takes for an action ("soon", ..., "unfavourite").
QString reviewActionName(ReviewAction action);

// The user's review for one calendar day, as GET /api/v1/review answers it: the day, the highlights
// chosen for it in the order they are shown, and the ids already answered, in answer order. The server
// keeps the choice for the whole day, so a reloaded review is the same list with more of it done.
struct DailyReview {
    QString date;
    QList<Highlight> highlights;
    QStringList done;

    static DailyReview fromResponseJSON(const Json& json);
    // "DailyReview{date: ..., highlights: [Highlight{...}, ...], done: [...]}"
    QString toString() const;

    bool isDone(const Highlight& highlight) const;
    // How many highlights of the day are not answered yet.
    int leftCount() const;
};
