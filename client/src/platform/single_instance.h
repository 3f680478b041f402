#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// One running program per user and display. The first start listens on a local socket in a folder of
// the user's runtime directory that only the user may enter; a later start hands the running program a
// one-line message and ends, so the two never fight over the capture key combination.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,   // this process runs the program and receives messages
        Secondary, // another process runs it and has this start's message
        Alone,     // no safe place for the socket: this process runs without the guard
        Busy,      // another start still starts up and takes no message yet: this process must end
    };

    // `directory` is created private to the user when missing; `name` is the socket's file name in it.
    SingleInstance(QString directory, QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `message` (one line) to the program that runs (Secondary), or claims the socket for this
    // process (Primary: later starts wait until listen()). A socket left by a program that crashed does
    // not count as running. A start that claimed the socket and is slower than the wait to listen is
    // still the program: then the message goes to it if it listens by now, else this start is Busy.
    // Needs no application object, so a second start ends before it builds one; blocks for at most a
    // few seconds.
    Role claim(const QString& message);
    // After claim() gave Primary, once the application object exists: listens for later starts. False
    // (see error()) when it cannot; the process then runs alone.
    bool listen();
    // claim() and listen() in one.
    Role start(const QString& message);
    // Why the process runs alone, or ends as Busy.
    QString error() const { return error_; }

    // The program's folder in the user's runtime directory ($XDG_RUNTIME_DIR).
    static QString defaultDirectory();
    // The socket's name for the desktop session this program shows its windows in ($DISPLAY, else
    // $WAYLAND_DISPLAY): a second program on another display is a program of its own.
    static QString nameForDisplay();

signals:
    // A later start's message, from a process of the same user.
    void messageReceived(const QString& message);

private:
    bool ensurePrivateDirectory();
    QString socketPath() const;
    bool handOver(const QString& message);
    void acceptConnections();

    QString directory_;
    QString name_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
