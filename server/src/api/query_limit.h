#pragma once
// The page size a listing route is asked for in its "limit" query parameter.

#include "http/http_types.h"

namespace lumiquill::server {

// `defaultLimit` without the parameter; a 400 naming it unless it is a whole number from 1 to `maxLimit`.
int queryLimit(const HttpRequest& request, int defaultLimit, int maxLimit);

} // namespace lumiquill::server
