#pragma once
// A call's outcome in a form a table of cases can compare: the value's text form or the error.

#include "await_pending.h"

#include <QStringList>
#include <optional>

struct CallOutcome {
    bool finished = false;
    std::optional<QString> value; // set on success: the record's text form, "none", or "" for nothing
    std::optional<RestError> error;
};

namespace call_outcome_detail {

template <typename R>
QString textOf(const R& record) {
    return record.toString();
}
inline QString textOf(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}
template <typename R>
QString textOf(const QList<R>& records) {
    QStringList texts;
    for (const R& record : records) {
        texts << record.toString();
    }
    return "[" + texts.join(", ") + "]";
}
template <typename R>
QString textOf(const std::optional<R>& record) {
    return record ? record->toString() : QStringLiteral("none");
}

} // namespace call_outcome_detail

template <typename T>
CallOutcome awaitOutcome(const Pending<T>& pending) {
    const Settled<T> settled = awaitPending(pending);
    CallOutcome outcome{settled.finished(), std::nullopt, settled.error};
    if (settled.ok()) {
        if constexpr (std::is_void_v<T>) {
            outcome.value = QString();
        } else {
            outcome.value = call_outcome_detail::textOf(*settled.value);
        }
    }
    return outcome;
}
