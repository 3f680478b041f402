#pragma once
// Runs the event loop until a backend call settles, for tests and the screenshot programs that need its
// outcome before going on.

#include "service/pending.h"

#include <QString>
#include <QTest>
#include <optional>
#include <type_traits>

// How a call ended: its value (std::monostate for Pending<void>), its error, or neither when it did not
// settle in time.
template <typename T>
struct Settled {
    std::optional<typename Pending<T>::Value> value;
    std::optional<RestError> error;

    bool ok() const { return value.has_value(); }
    bool finished() const { return value || error; }
    // Empty on success: a test compares it with QString() to show the error when there is one.
    QString errorText() const {
        return ok() ? QString() : error ? error->text : QStringLiteral("no answer in time");
    }
};

// 30 s by default: a sign-up's password hashing is slow under the sanitizers.
template <typename T>
Settled<T> awaitPending(const Pending<T>& pending, int timeoutMs = 30000) {
    Settled<T> settled;
    const auto onError = [&](const RestError& e) { settled.error = e; };
    if constexpr (std::is_void_v<T>) {
        pending.then(
            nullptr, [&] { settled.value.emplace(); }, onError);
    } else {
        pending.then(
            nullptr, [&](const T& v) { settled.value = v; }, onError);
    }
    (void)QTest::qWaitFor([&] { return settled.finished(); }, timeoutMs); // not settled: neither is set
    pending.cancel(); // a late outcome must not reach the handlers that point into this frame
    return settled;
}
