#include "platform/x11_user_time.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

namespace X11UserTime {

void adopt(quint32 userTime) {
    if (userTime == 0 || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return;
    // Qt's X connection keeps the time of the last event and, apart from it, the last user time; the
    // xcb platform offers setters for both to programs that learn of a user action another way. It
    // hands them out under a generic type; void (*)() is the one a cast may pass through unwarned.
    using SetTime = void (*)(QScreen*, quint32);
    for (const char* resource : {"setapptime", "setappusertime"}) {
        const auto generic = reinterpret_cast<void (*)()>(native->nativeResourceFunctionForScreen(resource));
        if (generic)
            reinterpret_cast<SetTime>(generic)(screen, userTime);
    }
}

quint32 now() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return 0;
    // A round trip to the server (a property change on a window of Qt's), handed out as a pointer.
    return quint32(reinterpret_cast<quintptr>(native->nativeResourceForScreen("gettimestamp", screen)));
}

} // namespace X11UserTime
