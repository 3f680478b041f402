#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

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
    };

    // `directory` is created private to the user when missing; `name` is the socket's file name in it.
    SingleInstance(QString directory, QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running program, or hands `message` (one line) to the one that runs. A socket left by a
    // program that crashed does not count as running. Blocks for at most a few seconds.
    Role start(const QString& message);
    // Why start() gave Alone.
    QString error() const { return error_; }

    // The program's folder in the user's runtime directory ($XDG_RUNTIME_DIR).
    static QString defaultDirectory();
    // The socket's name for the display this program shows its windows on: a second program on another
    // display is a program of its own.
    static QString nameForDisplay();

signals:
    // A later start's message, from a process of the same user.
    void messageReceived(const QString& message);

private:
    bool ensurePrivateDirectory();
    bool handOver(const QString& path, const QString& message);
    bool listen(const QString& path);
    void acceptConnections();

    QString directory_;
    QString name_;
    QString error_;
    QLocalServer* server_ = nullptr;
};
