// One running program per user and display: the hand-over between two starts, a socket left by a crash,
// a first start slower than a second one's wait, and a socket folder that is not safe to use.
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A second start in a thread of its own: its hand-over blocks until the first answers, and the first
// answers on this thread's event loop.
std::future<SingleInstance::Role> startInThread(const QString& directory, const QString& message) {
    return std::async(std::launch::async, [directory, message] {
        SingleInstance second(directory, QStringLiteral("instance"));
        return second.start(message);
    });
}

// The second start's role once it has one; Alone when it is still waiting after twenty seconds.
SingleInstance::Role waitFor(std::future<SingleInstance::Role>& role) {
    QDeadlineTimer deadline(20000);
    while (role.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        if (deadline.hasExpired())
            return SingleInstance::Role::Alone;
        QTest::qWait(10);
    }
    return role.get();
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartHandsOverItsMessage();
    void socketLeftByACrashDoesNotBlock();
    void slowFirstStartIsNotJoinedBySecond();
    void unsafeFolderRunsAlone_data();
    void unsafeFolderRunsAlone();
};

void TestSingleInstance::secondStartHandsOverItsMessage() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("lumiquill"));
    SingleInstance first(folder, QStringLiteral("instance"));
    QCOMPARE(first.start(QStringLiteral("window")), SingleInstance::Role::Primary);
    QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther),
             QFile::Permissions());
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    for (const char* message : {"capture", "window"}) {
        auto second = startInThread(folder, QString::fromLatin1(message));
        QCOMPARE(waitFor(second), SingleInstance::Role::Secondary);
    }
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("capture"));
    QCOMPARE(received.at(1).at(0).toString(), QStringLiteral("window"));
}

void TestSingleInstance::socketLeftByACrashDoesNotBlock() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("lumiquill"));
    QVERIFY(QDir().mkdir(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A bound socket nobody listens on, as a killed program leaves it.
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/instance"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(QString::fromLocal8Bit(path)));

    SingleInstance next(folder, QStringLiteral("instance"));
    QCOMPARE(next.start(QStringLiteral("window")), SingleInstance::Role::Primary);
    auto second = startInThread(folder, QStringLiteral("window"));
    QCOMPARE(waitFor(second), SingleInstance::Role::Secondary);
}

void TestSingleInstance::slowFirstStartIsNotJoinedBySecond() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("lumiquill"));
    // A first start on cold caches: it has claimed the socket, and listens only once its window is built.
    SingleInstance first(folder, QStringLiteral("instance"));
    QCOMPARE(first.claim(QStringLiteral("window")), SingleInstance::Role::Primary);

    // A second start outwaits the lock, finds nobody to take its message, and ends: it never runs a
    // program of its own next to the first.
    auto second = startInThread(folder, QStringLiteral("capture"));
    QCOMPARE(waitFor(second), SingleInstance::Role::Busy);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/instance")));

    // Once the first listens, the next start hands over.
    QVERIFY(first.listen());
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    auto third = startInThread(folder, QStringLiteral("capture"));
    QCOMPARE(waitFor(third), SingleInstance::Role::Secondary);
    QTRY_COMPARE(received.size(), 1);
}

void TestSingleInstance::unsafeFolderRunsAlone_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to another folder") << "link";
    QTest::newRow("a file in its place") << "file";
    if (::geteuid() == 0)
        QTest::newRow("another user's folder") << "foreign";
}

void TestSingleInstance::unsafeFolderRunsAlone() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("lumiquill"));
    if (kind == u"link") {
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), folder));
    } else if (kind == u"file") {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }
    SingleInstance instance(folder, QStringLiteral("instance"));
    QCOMPARE(instance.start(QStringLiteral("window")), SingleInstance::Role::Alone);
    QVERIFY(!instance.error().isEmpty());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/instance")));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
