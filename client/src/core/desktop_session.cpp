/*
 * Detects a Wayland session from two names and keeps one process-wide flag, false until set, about
 * the portal's capture keys.
 */
#include "core/desktop_session.h"

bool isWaylandSession(const QString& platformName, const QString& sessionType) {
    return platformName.startsWith(u"wayland") || sessionType.compare(u"wayland", Qt::CaseInsensitive) == 0;
}

namespace {
bool keysThroughPortal = false;
}

void setCaptureKeysThroughPortal(bool portal) {
    keysThroughPortal = portal;
}

bool captureKeysThroughPortal() {
    return keysThroughPortal;
}
