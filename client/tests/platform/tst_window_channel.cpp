/*
 * Tests the line protocol between a parent program and a child window, and the channel that
 * applies it to a real QWidget. Commands travel to the child as one JSON object per line, and
 * method calls travel back the same way. The first tests exercise encoding, decoding and line
 * splitting on plain bytes; the later ones feed a ChildWindowChannel through pipes and let the
 * event loop run so that it can read them.
 */
#include "platform/child_window_channel.h"
#include "platform/window_protocol.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <fcntl.h>
#include <unistd.h>

using WindowProtocol::Command;
using WindowProtocol::MethodCall;
using Kind = WindowProtocol::Command::Kind;

// Qt Test can carry these types in table columns only once they are known as metatypes, so the
// declarations must come before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(std::optional<Command>)
Q_DECLARE_METATYPE(std::optional<MethodCall>)

namespace {

// A pipe whose ends close with the test.
struct Pipe {
    // -1 means no open descriptor. Both ends keep it when pipe() fails, and the destructor then
    // closes nothing.
    int readEnd = -1;
    int writeEnd = -1;
    Pipe() {
        int fds[2];
        if (::pipe(fds) == 0) {
            readEnd = fds[0];
            writeEnd = fds[1];
        }
    }
    ~Pipe() {
        closeWrite();
        if (readEnd >= 0)
            ::close(readEnd);
    }
    void closeWrite() {
        if (writeEnd >= 0)
            ::close(writeEnd);
        // Forgetting the number makes a second call harmless. endOfInputRunsHandler closes this
        // end early, and the destructor would otherwise close the same number again, which might
        // belong to another file by then.
        writeEnd = -1;
    }
    // A failed QCOMPARE marks the test as failed but returns only from this helper, so the calling
    // test carries on.
    void write(const QByteArray& bytes) const {
        QCOMPARE(::write(writeEnd, bytes.data(), bytes.size()), bytes.size());
    }
    // Switches the read end to non-blocking first, so an empty pipe gives an empty array instead
    // of hanging the test. It makes a single read of at most 4096 bytes, enough for the short
    // messages here.
    QByteArray readAvailable() const {
        ::fcntl(readEnd, F_SETFL, O_NONBLOCK);
        char chunk[4096];
        const ssize_t count = ::read(readEnd, chunk, sizeof chunk);
        return count > 0 ? QByteArray(chunk, count) : QByteArray();
    }
};

} // namespace

class TestWindowChannel : public QObject {
    Q_OBJECT

private slots:
    void commandRoundTrip_data();
    void commandRoundTrip();
    void malformedCommands_data();
    void malformedCommands();
    void methodCalls_data();
    void methodCalls();
    void lineSplitting();
    void childAppliesCommandsInOrder();
    void childSendsMethodCalls();
    void endOfInputRunsHandler();
};

void TestWindowChannel::commandRoundTrip_data() {
    QTest::addColumn<Command>("command");
    QTest::newRow("title with quotes and non-ASCII") << Command{Kind::SetTitle, "Highlight \"Form\" ✓", {}};
    QTest::newRow("frame") << Command{Kind::SetFrame, {}, QRect(0, 0, 400, 450)};
    // A position may be negative, while a negative size is refused in malformedCommands.
    QTest::newRow("negative position") << Command{Kind::SetFrame, {}, QRect(-20, -5, 1, 2)};
    QTest::newRow("center") << Command{Kind::Center, {}, {}};
    QTest::newRow("show") << Command{Kind::Show, {}, {}};
    // 4294967295 is the top of the unsigned 32-bit range and would not survive a trip through a
    // signed int.
    QTest::newRow("show with the largest user time") << Command{Kind::Show, {}, {}, {}, 0xffffffffu};
    QTest::newRow("close") << Command{Kind::Close, {}, {}};
    // The arguments are JSON text inside a JSON string. The \n here is a backslash and a letter,
    // so it has to be escaped once more on the way out and come back unchanged.
    QTest::newRow("arguments") << Command{
        Kind::SetArguments, {}, {}, R"({"type":"child","highlight":"a\n\"b\""})"};
}

void TestWindowChannel::commandRoundTrip() {
    QFETCH(Command, command);
    const QByteArray line = WindowProtocol::encodeCommand(command);
    QVERIFY(line.endsWith('\n'));
    // The newline is what separates messages, so one inside the text would cut the command in two.
    // The final one is removed before decoding, just as takeLines hands lines over.
    QCOMPARE(line.count('\n'), 1);
    QCOMPARE(WindowProtocol::decodeCommand(line.chopped(1)), std::optional<Command>(command));
}

void TestWindowChannel::malformedCommands_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("not JSON") << QByteArray("show");
    // Valid JSON, but the decoder needs an object at the top level.
    QTest::newRow("array") << QByteArray(R"(["show"])");
    QTest::newRow("unknown command") << QByteArray(R"({"command":"minimize"})");
    QTest::newRow("title missing") << QByteArray(R"({"command":"setTitle"})");
    QTest::newRow("title not text") << QByteArray(R"({"command":"setTitle","title":5})");
    // The height is missing; the whole command is rejected rather than filled up with a zero.
    QTest::newRow("frame incomplete") << QByteArray(R"({"command":"setFrame","left":0,"top":0,"width":400})");
    QTest::newRow("frame negative size")
        << QByteArray(R"({"command":"setFrame","left":0,"top":0,"width":-1,"height":2})");
    QTest::newRow("frame fraction") << QByteArray(
        R"({"command":"setFrame","left":0.5,"top":0,"width":1,"height":2})");
    QTest::newRow("user time negative") << QByteArray(R"({"command":"show","userTime":-1})");
    // This is 2 to the power of 32, one more than the largest allowed value; narrowed to 32 bits
    // it would silently turn into 0.
    QTest::newRow("user time beyond 32 bits") << QByteArray(R"({"command":"show","userTime":4294967296})");
    QTest::newRow("user time not a number") << QByteArray(R"({"command":"show","userTime":"5"})");
    QTest::newRow("arguments missing") << QByteArray(R"({"command":"setArguments"})");
    QTest::newRow("arguments not text") << QByteArray(R"({"command":"setArguments","arguments":{}})");
}

void TestWindowChannel::malformedCommands() {
    QFETCH(QByteArray, line);
    QCOMPARE(WindowProtocol::decodeCommand(line), std::nullopt);
}

void TestWindowChannel::methodCalls_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<std::optional<MethodCall>>("call");
    // Decoding removes one level of escaping: \\n in the line becomes \n in the argument, which is
    // itself still JSON text.
    QTest::newRow("capture message")
        << QByteArray(R"({"target":0,"method":"method_name","argument":"{\"content\":\"a\\nb\"}"})")
        << std::optional<MethodCall>(MethodCall{0, "method_name", R"({"content":"a\nb"})"});
    // An empty argument is valid and differs from a missing one, which the next row rejects.
    QTest::newRow("other target") << QByteArray(R"({"target":3,"method":"m","argument":""})")
                                  << std::optional<MethodCall>(MethodCall{3, "m", ""});
    QTest::newRow("argument missing")
        << QByteArray(R"({"target":0,"method":"m"})") << std::optional<MethodCall>();
    QTest::newRow("target not a number")
        << QByteArray(R"({"target":"0","method":"m","argument":""})") << std::optional<MethodCall>();
    QTest::newRow("garbage") << QByteArray("\xff\xfe") << std::optional<MethodCall>();
}

void TestWindowChannel::methodCalls() {
    QFETCH(QByteArray, line);
    QFETCH(std::optional<MethodCall>, call);
    QCOMPARE(WindowProtocol::decodeMethodCall(line), call);
    // The comparison is byte for byte, so member order counts. Writing through a QJsonObject,
    // which sorts its keys, would put "argument" first and fail here.
    if (call) // what the encoder writes reads back the same, with the members in protocol order
        QCOMPARE(WindowProtocol::encodeMethodCall(*call), line + '\n');
}

// takeLines removes the complete lines from the buffer it is given and leaves the unfinished tail
// there, so the next bytes can simply be appended: "thr" and "ee\n" become "three".
void TestWindowChannel::lineSplitting() {
    QByteArray buffer("one\ntwo\nthr");
    QCOMPARE(WindowProtocol::takeLines(buffer), (QList<QByteArray>{"one", "two"}));
    QCOMPARE(buffer, QByteArray("thr"));
    buffer += "ee\n";
    QCOMPARE(WindowProtocol::takeLines(buffer), QList<QByteArray>{"three"});
    QVERIFY(buffer.isEmpty());
}

void TestWindowChannel::childAppliesCommandsInOrder() {
    Pipe input;
    QWidget window;
    // Declared after the pipe and the window, so it is destroyed before both and never outlives
    // the descriptor it reads from.
    ChildWindowChannel channel(&window, input.readEnd, STDOUT_FILENO);
    QStringList handedArguments;
    channel.setArgumentsHandler([&](const QString& arguments) {
        handedArguments << arguments;
        QVERIFY(!window.isVisible()); // a window started ahead gets its text before it shows
    });
    // Written in two pieces that split a line, as a pipe may deliver them.
    const QByteArray commands =
        WindowProtocol::encodeCommand({Kind::SetArguments, {}, {}, "{\"type\":\"child\"}"}) +
        WindowProtocol::encodeCommand({Kind::SetTitle, "Highlight Form", {}}) +
        WindowProtocol::encodeCommand({Kind::SetFrame, {}, QRect(0, 0, 400, 450)}) + "not a command\n" +
        WindowProtocol::encodeCommand({Kind::Center, {}, {}}) +
        WindowProtocol::encodeCommand({Kind::Show, {}, {}});
    input.write(commands.left(70));
    // Turns the event loop so the channel can take in the first piece. The title's line is not
    // complete yet, so the title must still be empty.
    QTest::qWait(20);
    QVERIFY(window.windowTitle().isEmpty());
    input.write(commands.mid(70));
    // Show is the last command sent. Once the window is visible, the earlier ones have been
    // applied and can be checked without waiting, and the invalid line among them has not stopped
    // the channel.
    QTRY_VERIFY(window.isVisible());
    QCOMPARE(handedArguments, QStringList{"{\"type\":\"child\"}"});
    QCOMPARE(window.windowTitle(), QString("Highlight Form"));
    QCOMPARE(window.size(), QSize(400, 450));
    const QRect screen = window.screen()->availableGeometry();
    // Centred before it was shown, when the frame's margins are not known yet: off by at most those.
    const QPoint offset = window.frameGeometry().center() - screen.center();
    // The length is the sum of both distances: 2 and 1 give 3 and pass, 3 and 2 give 5 and fail.
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QString("off by %1,%2").arg(offset.x()).arg(offset.y())));

    input.write(WindowProtocol::encodeCommand({Kind::Close, {}, {}}));
    QTRY_VERIFY(!window.isVisible());
}

void TestWindowChannel::childSendsMethodCalls() {
    Pipe input;
    Pipe output;
    QWidget window;
    ChildWindowChannel channel(&window, input.readEnd, output.writeEnd);
    channel.invokeMethod(0, "method_name", "{\"content\":\"x\"}");
    // Read without turning the event loop, so invokeMethod must have written the whole line by the
    // time it returns.
    QCOMPARE(WindowProtocol::decodeMethodCall(output.readAvailable().chopped(1)),
             std::optional<MethodCall>(MethodCall{0, "method_name", "{\"content\":\"x\"}"}));
}

void TestWindowChannel::endOfInputRunsHandler() {
    Pipe input;
    QWidget window;
    ChildWindowChannel channel(&window, input.readEnd, STDOUT_FILENO);
    int ends = 0;
    channel.setEndOfInputHandler([&] { ++ends; });
    input.write(WindowProtocol::encodeCommand({Kind::Show, {}, {}}));
    QTRY_VERIFY(window.isVisible());
    // This is the pipe's only write end, so closing it makes the channel's next read report end of
    // input.
    input.closeWrite();
    QTRY_COMPARE(ends, 1);
    // A pipe at its end stays readable, so a notifier left on would fire again and again; this
    // wait gives it time to show up in the count.
    QTest::qWait(20);
    QCOMPARE(ends, 1); // the notifier is off after the end
}

QTEST_MAIN(TestWindowChannel)
#include "tst_window_channel.moc"
