#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// A broadcast event channel for the UI thread. add() delivers the event later, on the Qt event loop
// (queued), to the subscribers present at the time of add(), in the order events were added. Events
// added while nobody listens are lost. A subscription stops delivery as soon as it is cancelled, even for
// events already queued.

namespace channel_detail {

class StateBase {
public:
    virtual ~StateBase() = default;
    virtual void remove(quint64 id) = 0;
};

template <typename T>
struct CallbackOf {
    using type = std::function<void(const T&)>;
};
template <>
struct CallbackOf<void> {
    using type = std::function<void()>;
};

} // namespace channel_detail

// Cancels its subscription when destroyed or on cancel(). Movable, not copyable, so each subscription
// has one owner (views keep theirs in a list and let destruction cancel them).
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<channel_detail::StateBase> state, quint64 id)
        : m_state(std::move(state))
        , m_id(id) {}
    Subscription(Subscription&& other) noexcept
        : m_state(std::exchange(other.m_state, {}))
        , m_id(other.m_id) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_state = std::exchange(other.m_state, {});
            m_id = other.m_id;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (const auto state = std::exchange(m_state, {}).lock())
            state->remove(m_id);
    }
    bool isActive() const { return !m_state.expired(); }

private:
    std::weak_ptr<channel_detail::StateBase> m_state;
    quint64 m_id = 0;
};

template <typename T = void>
class Channel {
public:
    // The value kept for delivery (unused for the void form).
    using Stored = std::conditional_t<std::is_void_v<T>, int, T>;
    using Callback = typename channel_detail::CallbackOf<T>::type;

    Subscription subscribe(Callback callback) {
        const quint64 id = ++m_state->lastId;
        m_state->subscribers.emplace(id, std::make_shared<Callback>(std::move(callback)));
        return Subscription(m_state, id);
    }

    // Needs a QCoreApplication; delivery happens in a later turn of its event loop.
    template <typename... Value>
    void add(Value&&... value) {
        static_assert(sizeof...(Value) == (std::is_void_v<T> ? 0 : 1), "add() takes the channel's value");
        if (m_state->subscribers.empty() || !QCoreApplication::instance())
            return;
        std::vector<quint64> recipients;
        for (const auto& entry : m_state->subscribers)
            recipients.push_back(entry.first);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state = m_state, recipients = std::move(recipients),
             ... v = Stored(std::forward<Value>(value))] { state->deliver(recipients, v...); },
            Qt::QueuedConnection);
    }

    int subscriberCount() const { return int(m_state->subscribers.size()); }

private:
    struct State : channel_detail::StateBase {
        quint64 lastId = 0;
        std::map<quint64, std::shared_ptr<Callback>> subscribers;

        void remove(quint64 id) override { subscribers.erase(id); }

        template <typename... Value>
        void deliver(const std::vector<quint64>& recipients, const Value&... value) {
            for (quint64 id : recipients) {
                const auto it = subscribers.find(id); // skips subscriptions cancelled meanwhile
                if (it == subscribers.end())
                    continue;
                const std::shared_ptr<Callback> callback = it->second; // survives a cancel inside the call
                (*callback)(value...);
            }
        }
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
