#pragma once

#include "service/rest_error.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// The result of one asynchronous backend call: later it holds a value (nothing for Pending<void>) or a
// RestError. The caller registers its handlers with then(); they run once, on the event loop of the
// thread that made the call, and only while the caller is still interested:
//  - with a context object, the handlers are dropped when the context is destroyed (a screen that is
//    removed while its request runs ignores the result);
//  - cancel() drops them explicitly.
// Dropping interest never aborts the request: it still completes and is logged on failure.
//
// Copies share one state. The producer side (resolve/reject) is public so that fakes of the endpoint
// interfaces can answer with resolved()/rejected().
template <typename T>
class Pending {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    using ValueHandler =
        std::conditional_t<std::is_void_v<T>, std::function<void()>, std::function<void(const Value&)>>;
    using ErrorHandler = std::function<void(const RestError&)>;

    Pending()
        : state_(std::make_shared<State>()) {}

    // Registers the handlers (replacing earlier ones). `context` may be null for a caller that lives as
    // long as the program. When the outcome is already known, the handlers run on a later turn of the
    // event loop, never inside then().
    const Pending& then(QObject* context, ValueHandler onValue, ErrorHandler onError = {}) const {
        State& s = *state_;
        s.context = context;
        s.hasContext = context != nullptr;
        s.onValue = std::move(onValue);
        s.onError = std::move(onError);
        s.subscribed = true;
        if (s.outcome) {
            QObject* receiver = context ? context : QCoreApplication::instance();
            QMetaObject::invokeMethod(
                receiver, [state = state_] { deliver(*state); }, Qt::QueuedConnection);
        }
        return *this;
    }

    // Drops the handlers; they will not run.
    void cancel() const { state_->dropHandlers(); }

    bool isFinished() const { return state_->outcome.has_value(); }

    void resolve(Value value) const { settle<0>(std::move(value)); }
    void reject(RestError error) const { settle<1>(std::move(error)); }

    static Pending resolved(Value value) {
        Pending p;
        p.resolve(std::move(value));
        return p;
    }
    static Pending rejected(RestError error) {
        Pending p;
        p.reject(std::move(error));
        return p;
    }
    // Settles with `value` after `delayMs` on `context`'s event loop, unless `context` is gone by then: an
    // answer the program gives itself (say, an empty list when nobody is signed in) that is replaced and
    // cancelled like a real request.
    static Pending resolvedAfter(QObject* context, int delayMs, Value value) {
        Pending p;
        QTimer::singleShot(delayMs, context,
                           [p, value = std::move(value)]() mutable { p.resolve(std::move(value)); });
        return p;
    }

private:
    using Outcome = std::variant<Value, RestError>;

    struct State {
        std::optional<Outcome> outcome;
        bool subscribed = false;
        bool hasContext = false;
        QPointer<QObject> context;
        ValueHandler onValue;
        ErrorHandler onError;

        void dropHandlers() {
            subscribed = false;
            onValue = {};
            onError = {};
        }
    };

    // Built in place: moving a whole outcome in made GCC's optimiser see the variant's inactive
    // alternative as read uninitialised (-Wmaybe-uninitialized in release builds).
    template <std::size_t Index, typename Part>
    void settle(Part&& part) const {
        if (state_->outcome) {
            return;
        }
        state_->outcome.emplace(std::in_place_index<Index>, std::forward<Part>(part));
        deliver(*state_);
    }

    // Runs the handlers once, if someone still wants the outcome.
    static void deliver(State& s) {
        if (!s.outcome || !s.subscribed || (s.hasContext && !s.context)) {
            return;
        }
        ValueHandler onValue = std::move(s.onValue);
        ErrorHandler onError = std::move(s.onError);
        s.dropHandlers();
        if (const auto* error = std::get_if<1>(&*s.outcome)) {
            if (onError) {
                onError(*error);
            }
        } else if (onValue) {
            if constexpr (std::is_void_v<T>) {
                onValue();
            } else {
                onValue(std::get<0>(*s.outcome));
            }
        }
    }

    std::shared_ptr<State> state_;
};
