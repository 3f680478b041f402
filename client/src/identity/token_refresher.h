#pragma once

#include "identity/session_token.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace identity {

// Times the refresh of the active session's token: refreshDue() fires when the token nears expiry or a
// period has passed, whichever is first. The owner performs the refresh and calls schedule() again.
class TokenRefresher : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<qint64()>; // milliseconds since the epoch

    explicit TokenRefresher(RefreshTiming timing, QObject* parent = nullptr, Clock clock = {});

    const RefreshTiming& timing() const { return m_timing; }
    // (Re)starts the countdown for the given token of an active session.
    void schedule(const std::optional<QString>& jwt);
    // Tries again after the retry interval (a refresh failed).
    void retryLater();
    void stop();
    bool isScheduled() const { return m_timer.isActive(); }

signals:
    void refreshDue();

private:
    RefreshTiming m_timing;
    Clock m_clock;
    QTimer m_timer;
};

} // namespace identity
