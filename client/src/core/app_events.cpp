/*
 * Defines the app-wide channels as function-local statics, so each accessor returns the same
 * object on every call and senders and subscribers meet without holding references to each other.
 */
#include "core/app_events.h"

Channel<QString>& captureKeybindUpdateController() {
    static Channel<QString> channel;
    return channel;
}

Channel<QString>& refreshWidgetController() {
    static Channel<QString> channel;
    return channel;
}

Channel<>& highlightUpdateController() {
    static Channel<> channel;
    return channel;
}

Channel<>& summaryUpdateController() {
    static Channel<> channel;
    return channel;
}

Channel<Highlight>& highlightChangedController() {
    static Channel<Highlight> channel;
    return channel;
}
