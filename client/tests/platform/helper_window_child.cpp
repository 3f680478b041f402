// Test helper: a child window like the capture window, without its form. Once its window is painted
// it tells the main window its window arguments (the last handed over), its process id and its geometry.
#include "platform/child_window_channel.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

class ReportWhenPainted : public QObject {
public:
    ReportWhenPainted(QWidget* window_, ChildWindowChannel* channel_)
        : window(window_)
        , channel(channel_) {
        channel->setArgumentsHandler([this](const QString& handed) { arguments = handed; });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window && event->type() == QEvent::Paint && !reported) {
            reported = true;
            channel->invokeMethod(0, "arguments", arguments);
            channel->invokeMethod(0, "pid", QString::number(QCoreApplication::applicationPid()));
            const QRect geometry = window->geometry();
            channel->invokeMethod(0, "mapped",
                                  QStringLiteral("%1,%2,%3,%4")
                                      .arg(geometry.x())
                                      .arg(geometry.y())
                                      .arg(geometry.width())
                                      .arg(geometry.height()));
        }
        return false;
    }

private:
    QWidget* window;
    ChildWindowChannel* channel;
    QString arguments;
    bool reported = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    ChildWindowChannel channel(&window);
    ReportWhenPainted reporter(&window, &channel);
    window.installEventFilter(&reporter);
    return app.exec();
}
