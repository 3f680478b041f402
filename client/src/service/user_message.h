#pragma once

#include "service/rest_error.h"

#include <QString>

// What to tell the user when a backend call failed, in one sentence: the server could not be reached,
// the session was refused, a daily limit was reached (with the server's own words, which name the
// limit), or something else went wrong. Never the technical text, which the failure log has.
QString userMessage(const RestError& error);
