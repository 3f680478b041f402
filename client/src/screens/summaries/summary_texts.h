#pragma once

#include "core/entities.h"

#include <QString>

// Texts of a summary shared by its card and its detail screen.
namespace summary_texts {

// The title on one clean line. A summary still being written has none yet: it is named by its kind
// ("Tasks summary").
QString title(const Summary& summary);

// "📅 " and the first day, then "-" and the last day unless both are one day. The days are the user's
// calendar days (the server stores the interval as instants in the zone the request named).
QString dateLine(const Summary& summary);

} // namespace summary_texts
