/*
 * Drives a MyApp widget through fake hotkey, window and clipboard services and checks what comes
 * out: hotkey registrations, spawned capture windows and HTTP requests. A typical case shows the
 * widget, waits for its registration, presses the combination, sends a message back from the
 * spawned window and waits for the POST that the outbox makes to the loopback server. Each case
 * builds its own AppFixture before its MyApp, since the widget works on pointers into the fixture.
 * The stored combination lives in QSettings instead, so the settings are redirected to a temporary
 * folder and the key is removed before each case.
 */
#include "app/capture_outbox.h"
#include "app/highlight_storage_service.h"
#include "app/my_app.h"
#include "app/restart_widget.h"
#include "core/app_events.h"
#include "core/capture_message.h"
#include "core/keybind_settings.h"
#include "fake_clipboard.h"
#include "fake_global_hotkey_service.h"
#include "fake_http_server.h"
#include "fake_window_service.h"
#include "service/highlight_rest_service.h"
#include "stdout_capture.h"

#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kToken = QStringLiteral("jwt-of-the-session");

// MyApp on the platform fakes, posting to a loopback HTTP server through the real backend client.
struct AppFixture {
    // Members are destroyed in reverse order: the outbox goes first, then the client it was built
    // on, and the server, whose address the client asks for, after both. Keep this order when
    // adding members.
    FakeGlobalHotkeyService hotkeys;
    FakeWindowService windows;
    FakeClipboard clipboard;
    FakeHttpServer server;
    QTemporaryDir outboxDir;
    std::unique_ptr<HighlightRestClient> highlights;
    std::unique_ptr<CaptureOutbox> outbox;

    AppFixture() {
        server.listen();
        server.respondWith(FakeResponse::json(201, "{}"));
        // The address is asked for through a callback that captures this, so the fixture has to
        // stay where it was constructed for as long as the client lives.
        highlights = std::make_unique<HighlightRestClient>(
            RestClient([this]() -> std::optional<QString> { return server.baseUrl(); }));
        // The callback reports a signed-in user every time, so a capture can be posted at once;
        // kToken comes back in the Authorization header that captureMessageBecomesThePostBody()
        // checks.
        outbox = std::make_unique<CaptureOutbox>(outboxDir.path(), *highlights, [] {
            return std::optional(CaptureOutbox::SignedIn{QStringLiteral("user_capturing"), kToken});
        });
    }

    // Hands out plain pointers to the fixture's members. The last field, the import handler, stays
    // empty, and a MyApp built that way accepts no drops.
    MyAppServices services() { return MyAppServices{&hotkeys, &windows, &clipboard, outbox.get(), {}}; }
};

void showAndWaitForHotkey(QWidget& w, FakeGlobalHotkeyService& hotkeys, int registrations = 1) {
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Registration follows the first frame rather than show(), so it is polled. A failed check in
    // this helper returns from the helper only; the calling case still runs on.
    QTRY_COMPARE(hotkeys.registered().size(), registrations);
}

} // namespace

class TestMyApp : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the cases. Where native settings are files, they now land in the temporary
    // folder, so the user's own preferences are neither read nor overwritten.
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }
    // Runs before each case. Without the removal, a combination stored by one case, such as "Alt +
    // F13", would reach the next one, while most cases press the default Alt + Shift + 1.
    void init() { preferences().remove(QString::fromLatin1(kQuickCaptureKeybindKey)); }

    void registersTheStoredCombinationOnceAfterTheFirstFrame();
    void hotkeyOpensACaptureWindowWithTheClipboard_data();
    void hotkeyOpensACaptureWindowWithTheClipboard();
    void captureMessageBecomesThePostBody_data();
    void captureMessageBecomesThePostBody();
    void saveInAnOlderWindowClosesTheNewestOne();
    void newCombinationReplacesTheOldRegistration();
    void unusableCombinationRegistersNothing();
    void restartRegistersOnceAgainWithOneSubscriber();
    void captureFromARemovedRootIsNotPosted();
    void droppedFileOpensItsImport_data();
    void droppedFileOpensItsImport();

private:
    // The names have to match the ones MyApp reads its settings under, or a value stored here
    // would not reach it. QSettings cannot be copied; returning it by value works because the
    // object is constructed directly in the caller.
    static QSettings preferences() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Lumiquill", "Lumiquill");
    }
    QTemporaryDir m_settingsDir;
};

void TestMyApp::registersTheStoredCombinationOnceAfterTheFirstFrame() {
    AppFixture f;
    // Capturing starts before MyApp exists, so the line about the initial combination is caught
    // whenever it is printed.
    StdoutCapture out;
    MyApp app(f.services());
    // Gives work queued by the constructor its chance to run; otherwise the empty lists below
    // would prove little.
    QCoreApplication::processEvents();
    QVERIFY(f.hotkeys.registered().isEmpty()); // nothing before the window is drawn
    QVERIFY(f.windows.readyArguments.isEmpty());

    showAndWaitForHotkey(app, f.hotkeys);
    // A second paint and a short wait leave room for a repeated registration. The log is counted
    // rather than the registered list, because it would also show an unregister followed by a new
    // register.
    app.update();
    QTest::qWait(50);
    QCOMPARE(f.hotkeys.log.size(), 1);
    const HotkeyCombination registered = f.hotkeys.registered().first();
    QCOMPARE(registered.key, Qt::Key_1);
    QCOMPARE(registered.modifiers, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(registered.id, app.spawnMinimalFormHotKey()->identifier);
    QVERIFY(out.text().contains("🔑 Initial keybind: Alt + Shift + 1\n"));
    // Then an empty capture window is kept ready for the first press.
    QCOMPARE(f.windows.readyArguments, QStringList{R"({"type":"child","highlight":""})"});
}

// The arguments are raw strings, so the backslashes are part of the expected JSON: the quotes and
// the line break of the text arrive as \" and \n. A clipboard without text gives an empty string,
// not null.
void TestMyApp::hotkeyOpensACaptureWindowWithTheClipboard_data() {
    QTest::addColumn<std::optional<QString>>("clipboard");
    QTest::addColumn<QString>("arguments");
    QTest::newRow("text") << std::optional<QString>(QStringLiteral("Say \"hi\"\n"))
                          << QStringLiteral(R"({"type":"child","highlight":"Say \"hi\"\n"})");
    QTest::newRow("no text") << std::optional<QString>()
                             << QStringLiteral(R"({"type":"child","highlight":""})");
}

void TestMyApp::hotkeyOpensACaptureWindowWithTheClipboard() {
    QFETCH(std::optional<QString>, clipboard);
    QFETCH(QString, arguments);
    AppFixture f;
    f.clipboard.text = clipboard;
    MyApp app(f.services());
    showAndWaitForHotkey(app, f.hotkeys);

    StdoutCapture out;
    // The press's user time goes with the show, so the window may take the focus.
    QVERIFY(f.hotkeys.press(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier, 4242));
    QCOMPARE(f.windows.arguments, QStringList{arguments});
    // The call order counts: setFrame puts the window at 0,0, so it has to come before center, and
    // both come before show so the window appears in its final place.
    QCOMPARE(f.windows.windows.first()->calls,
             QStringList({"setTitle Highlight Form", "setFrame 0,0,400,450", "center", "show 4242"}));
    QVERIFY(out.text().contains("🚀 Spawn new window!\n"));
}

// The body is compared byte for byte, so key order matters too. created_date becomes createdDate,
// processed and synced are dropped, and the tags string is split at commas with each piece
// trimmed: " a , b ,c " gives a, b and c, "a,,b" keeps its empty middle piece, and null gives an
// empty list.
void TestMyApp::captureMessageBecomesThePostBody_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("tags trimmed")
        << R"({"content":"Text","created_date":"2024-03-05T12:00:00","source":"Book",)"
           R"("comment":"Note","processed":0,"synced":0,"tags":" a , b ,c "})"
        << QByteArray(R"({"content":"Text","createdDate":"2024-03-05T12:00:00",)"
                      R"("source":"Book","comment":"Note","tags":["a","b","c"]})");
    QTest::newRow("empty piece kept")
        << R"({"content":"T","created_date":"2024-03-05T12:00:00","source":null,)"
           R"("comment":null,"processed":0,"synced":0,"tags":"a,,b"})"
        << QByteArray(R"({"content":"T","createdDate":"2024-03-05T12:00:00",)"
                      R"("source":null,"comment":null,"tags":["a","","b"]})");
    QTest::newRow("null tags") << R"({"content":"T","created_date":"2024-03-05T23:59:59","source":null,)"
                                  R"("comment":null,"processed":0,"synced":0,"tags":null})"
                               << QByteArray(R"({"content":"T","createdDate":"2024-03-05T23:59:59",)"
                                             R"("source":null,"comment":null,"tags":[]})");
}

void TestMyApp::captureMessageBecomesThePostBody() {
    QFETCH(QString, message);
    QFETCH(QByteArray, body);
    // The sign in this zone name is reversed, so the clock runs five hours ahead of UTC. A
    // conversion from local time would turn 12:00:00 into 07:00:00 and fail the body comparison.
    qputenv("TZ", "Etc/GMT-5"); // the creation time stays UTC whatever the machine's zone
    AppFixture f;
    MyApp app(f.services());
    showAndWaitForHotkey(app, f.hotkeys);
    QVERIFY(f.hotkeys.press(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier));

    // The message is sent as if from window 1, the first one opened. The window is closed by the
    // time the call returns, while the request needs the event loop and is polled.
    QVERIFY(f.windows.sendMethodCall(1, QStringLiteral("method_name"), message));
    QVERIFY(f.windows.windows.first()->isClosed());
    QTRY_COMPARE(f.server.requests().size(), 1);
    const RecordedRequest& request = f.server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path(), QByteArray("/api/v1/highlights"));
    QCOMPARE(request.header("Authorization"), "Bearer " + kToken.toUtf8());
    QCOMPARE(request.body, body);
    // The entry leaves the outbox only some time after the server has seen the request, hence a
    // second wait.
    QTRY_VERIFY(f.outbox->pendingEntries().isEmpty());
    qunsetenv("TZ");
}

void TestMyApp::saveInAnOlderWindowClosesTheNewestOne() {
    AppFixture f;
    f.clipboard.text = QStringLiteral("x");
    MyApp app(f.services());
    showAndWaitForHotkey(app, f.hotkeys);
    f.hotkeys.press(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier);
    f.hotkeys.press(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(f.windows.windows.size(), 2);

    f.windows.sendMethodCall(1, QStringLiteral("method_name"),
                             captureMessage({QStringLiteral("first"), QStringLiteral("2024-03-05T12:00:00"),
                                             std::nullopt, std::nullopt, std::nullopt}));
    // Window 1 sends the message, yet the window opened last is the one closed. The content is
    // still the sender's, as the body check below shows.
    QVERIFY(!f.windows.windows[0]->isClosed());
    QVERIFY(f.windows.windows[1]->isClosed());
    QTRY_COMPARE(f.server.requests().size(), 1);
    QVERIFY(f.server.requests().first().body.startsWith(R"({"content":"first")"));
}

void TestMyApp::newCombinationReplacesTheOldRegistration() {
    AppFixture f;
    MyApp app(f.services());
    showAndWaitForHotkey(app, f.hotkeys);
    const QString oldId = f.hotkeys.registered().first().id;

    StdoutCapture out;
    QVERIFY(saveKeybind(QStringLiteral("Ctrl + Alt + K")));
    // Three entries: the first registration, the removal of the old id and the new registration.
    // Removal has to come before the new registration, so the two are never active together.
    QTRY_COMPARE(f.hotkeys.log.size(), 3);
    QCOMPARE(f.hotkeys.log[1], QStringLiteral("unregister ") + oldId);
    QVERIFY(f.hotkeys.log[2].startsWith(QStringLiteral("register ")));
    QCOMPARE(f.hotkeys.registered().size(), 1);
    // A press returns false when no registered combination matches. The old keys therefore open
    // nothing, and the single window counted below belongs to Ctrl + Alt + K.
    QVERIFY(!f.hotkeys.press(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier));
    QVERIFY(f.hotkeys.press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier));
    QCOMPARE(f.windows.windows.size(), 1);
    QVERIFY(out.text().contains("🔑 New keybind: Ctrl + Alt + K\n"));
}

void TestMyApp::unusableCombinationRegistersNothing() {
    AppFixture f;
    preferences().setValue(QString::fromLatin1(kQuickCaptureKeybindKey), QStringLiteral("Alt + F13"));
    StdoutCapture out;
    MyApp app(f.services());
    // showAndWaitForHotkey() is not used here, because it waits for a registration that this
    // combination never brings; a fixed wait after the first frame takes its place.
    app.resize(640, 480);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QTest::qWait(50);
    QVERIFY(f.hotkeys.log.isEmpty());
    QVERIFY(!app.spawnMinimalFormHotKey());

    saveKeybind(QStringLiteral("Alt + Shift + 2")); // a usable one brings the hotkey back
    QTRY_COMPARE(f.hotkeys.registered().size(), 1);
    QCOMPARE(f.hotkeys.registered().first().key, Qt::Key_2);
}

void TestMyApp::restartRegistersOnceAgainWithOneSubscriber() {
    AppFixture f;
    // Subscribers are counted against this baseline, since the controller is not part of the
    // fixture.
    const int subscribersBefore = captureKeybindUpdateController().subscriberCount();
    // The builder runs at the start and again on each restart. MyApp is a child of the provider,
    // so deleting the provider takes the old MyApp with it.
    RestartWidget root([&f](QWidget* parent) -> QWidget* {
        auto* provider = new HighlightStorageProvider(parent);
        auto* layout = new QVBoxLayout(provider);
        layout->addWidget(new MyApp(f.services(), provider));
        return provider;
    });
    showAndWaitForHotkey(root, f.hotkeys);
    QCOMPARE(captureKeybindUpdateController().subscriberCount(), subscribersBefore + 1);
    // Kept only to compare addresses. After the restart the old tree may be gone, so this pointer
    // must not be dereferenced.
    const QWidget* firstTree = root.child();
    QVERIFY(HighlightStorageService::of(root.child()->findChild<MyApp*>()));

    RestartWidget::restartApp(root.child()->findChild<MyApp*>());
    QTRY_VERIFY(root.child() != firstTree);
    QTRY_COMPARE(f.hotkeys.log.size(), 3);
    QVERIFY(f.hotkeys.log[1].startsWith(QStringLiteral("unregister ")));
    QVERIFY(f.hotkeys.log[2].startsWith(QStringLiteral("register ")));
    QCOMPARE(f.hotkeys.registered().size(), 1);
    // Still one more than the baseline: a first MyApp that stayed subscribed would make it two.
    QCOMPARE(captureKeybindUpdateController().subscriberCount(), subscribersBefore + 1);
    QVERIFY(f.hotkeys.press(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier));

    RestartWidget::restartApp(nullptr); // outside a RestartWidget: nothing
}

void TestMyApp::captureFromARemovedRootIsNotPosted() {
    AppFixture f;
    auto app = std::make_unique<MyApp>(f.services());
    showAndWaitForHotkey(*app, f.hotkeys);
    f.hotkeys.press(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier);
    // Destroys the widget while its capture window, the fixture and the outbox live on. The late
    // message still closes the window but must not reach the outbox.
    app.reset();
    f.windows.sendMethodCall(1, QStringLiteral("method_name"),
                             captureMessage({QStringLiteral("late"), QStringLiteral("2024-03-05T12:00:00"),
                                             std::nullopt, std::nullopt, std::nullopt}));
    QVERIFY(f.windows.windows.first()->isClosed());
    // Something that must not happen cannot be polled for, so the case waits a fixed time before
    // checking that no request came.
    QTest::qWait(50);
    QVERIFY(f.server.requests().isEmpty());
    QVERIFY(f.outbox->pendingEntries().isEmpty());
}

void TestMyApp::droppedFileOpensItsImport_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("opened"); // empty: the drop is refused
    QTest::newRow("a file") << QList<QUrl>{QUrl::fromLocalFile("/tmp/My Clippings.txt")}
                            << "/tmp/My Clippings.txt";
    // The web address is skipped, b.csv is taken as the first local file, and c.csv after it is
    // ignored.
    QTest::newRow("the first file of several")
        << QList<QUrl>{QUrl("https://example.org/a.csv"), QUrl::fromLocalFile("/tmp/b.csv"),
                       QUrl::fromLocalFile("/tmp/c.csv")}
        << "/tmp/b.csv";
    QTest::newRow("no file, only a web address") << QList<QUrl>{QUrl("https://example.org/a.csv")} << "";
}

// A local file dragged onto the window is taken and handed to the import; anything else is refused.
void TestMyApp::droppedFileOpensItsImport() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, opened);
    AppFixture f;
    QStringList imported;
    MyAppServices services = f.services();
    services.importFile = [&imported](const QString& path) { imported << path; };
    MyApp app(services);
    QVERIFY(app.acceptDrops());
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers the event before it returns, so the results can be checked straight
    // away without a real drag.
    QCoreApplication::sendEvent(&app, &enter);
    QCOMPARE(enter.isAccepted(), !opened.isEmpty());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(&app, &drop);
    QCOMPARE(imported, opened.isEmpty() ? QStringList() : QStringList{opened});

    // Without an import to hand files to, the window takes no drops.
    QVERIFY(!MyApp(f.services()).acceptDrops());
}

QTEST_MAIN(TestMyApp)
#include "tst_my_app.moc"
