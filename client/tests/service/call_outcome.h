#pragma once

#include "service/pending.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <optional>

// The outcome of one call, in a form a test can compare: the value's text form or the error.
struct CallOutcome {
    bool finished = false;
    std::optional<QString> value; // set on success: the record's text form, "none", or "" for nothing
    std::optional<RestError> error;
};

namespace await_detail {

template <typename R>
QString textOf(const R& record) {
    return record.toString();
}
template <typename R>
QString textOf(const QList<R>& records) {
    QStringList texts;
    for (const R& record : records)
        texts << record.toString();
    return "[" + texts.join(", ") + "]";
}
template <typename R>
QString textOf(const std::optional<R>& record) {
    return record ? record->toString() : QStringLiteral("none");
}

} // namespace await_detail

// Runs the event loop until `pending` completes (or a generous safety limit passes, which the test then
// reports as "not finished").
template <typename T>
CallOutcome awaitPending(const Pending<T>& pending) {
    CallOutcome outcome;
    QEventLoop loop;
    auto finish = [&] {
        outcome.finished = true;
        loop.quit();
    };
    if constexpr (std::is_void_v<T>) {
        pending.then(
            nullptr,
            [&] {
                outcome.value = QString();
                finish();
            },
            [&](const RestError& e) {
                outcome.error = e;
                finish();
            });
    } else {
        pending.then(
            nullptr,
            [&](const T& v) {
                outcome.value = await_detail::textOf(v);
                finish();
            },
            [&](const RestError& e) {
                outcome.error = e;
                finish();
            });
    }
    if (!outcome.finished) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    pending.cancel();
    return outcome;
}
