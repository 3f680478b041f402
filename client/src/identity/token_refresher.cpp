/*
 * Wraps one timer that schedule() and retryLater() share, so whichever is called last replaces the
 * pending countdown.
 */
#include "identity/token_refresher.h"

#include <QDateTime>

namespace identity {

TokenRefresher::TokenRefresher(RefreshTiming timing, QObject* parent, Clock clock)
    : QObject(parent)
    , m_timing(timing)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })) {
    // Single shot, so after refreshDue() nothing runs until schedule() or retryLater() is called
    // again.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TokenRefresher::refreshDue);
}

void TokenRefresher::schedule(const std::optional<QString>& jwt) {
    // A delay of 0 still fires from the event loop, not inside this call.
    m_timer.start(std::chrono::milliseconds(refreshDelayMs(jwt, m_clock(), m_timing)));
}

void TokenRefresher::retryLater() {
    m_timer.start(std::chrono::milliseconds(m_timing.retryMs));
}

void TokenRefresher::stop() {
    m_timer.stop();
}

} // namespace identity
