#pragma once

#include "service/backend.h"

// The program's one REST client per resource, created at first use and kept for the whole run. Only the
// application (and tests and benchmarks that talk to a real server) reach them; screens get them through
// ScreenContext::backend, bound to the signed-in session
// (MainWindowContext::restServices() hands all six over).
HighlightRestService& highlightRestService();
SummaryRestService& summaryRestService();
NotificationRestService& notificationRestService();
UsageLimitsRestService& usageLimitsRestService();
SupportRestService& supportRestService();
AccountRestService& accountRestService();
