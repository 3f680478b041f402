// "Import highlights" against the fake services: what the dry run's answer (or the file itself) shows, what
// "Import" sends and what each outcome says, and a file that reaches the window while nobody is signed in.
#include "app/import_requests.h"
#include "fake_backend.h"
#include "screens/imports/highlight_import_screen.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/message_bar.h"
#include "ui/navigation_stack.h"
#include "ui/painted_text_card.h"
#include "ui/radio_button.h"
#include "ui/state_view.h"
#include "ui/text_label.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

using Answer = std::function<void(Pending<ImportReport>&)>;

// One record with a UTF-8 byte order mark and CRLF line ends, closed by its separator line. Its
// 21:40 is local time: in Europe/Berlin, the zone the tests expect to be sent, that is 19:40 UTC
// in May, the instant fullPreview() gives for the same passage.
const QByteArray kClippings =
    "\xEF\xBB\xBF"
    "Walden (H. D. Thoreau)\r\n- Your Highlight on page 12 | Added on Sunday, 3 May 2026 "
    "21:40:00\r\n\r\nI went to the woods.\r\n==========\r\n";

// Builds a report in which nothing is skipped, so the records are just the sum: report(2, 1) has 3
// records.
ImportReport report(qint64 added, qint64 duplicates) {
    ImportReport result;
    result.format = QStringLiteral("kindle");
    result.records = added + duplicates;
    result.added = added;
    result.duplicates = duplicates;
    return result;
}

// A report that fills every part of the preview at once: counts, an attached note, two kinds of
// skip, an error and two passages. It replaces the 3 records set by report() with 6.
ImportReport fullPreview() {
    ImportReport result = report(2, 1);
    result.records = 6;
    result.notesAttached = 1;
    result.skipped.bookmark = 1;
    result.skipped.clippingLimit = 1;
    result.errors = {{5, 31, QStringLiteral("the metadata line names no kind of clipping")}};
    // The first passage has a source and the second has none, so the expected captions are "Walden
    // (H. D. Thoreau) · 2026-05-03" and the bare date "2026-05-04".
    result.preview = {
        {QStringLiteral("I went to the woods."), QStringLiteral("Walden (H. D. Thoreau)"),
         DateTime::utc(2026, 5, 3, 19, 40, 0)},
        {QStringLiteral("Simplify, simplify."), std::nullopt, DateTime::utc(2026, 5, 4, 8, 0, 0)}};
    return result;
}

// An answer with an HTTP error status. Code and message stay empty when the row is about the
// status alone, as with 413.
RestError refused(int status, const QString& code = {}, const QString& message = {}) {
    RestError error;
    error.kind = RestError::Kind::Status;
    error.httpStatus = status;
    error.serverCode = code;
    error.serverMessage = message;
    return error;
}

// A failure below HTTP: no status and no server code, only the network error.
RestError unreachable() {
    return RestError::sending(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
}

// The report is captured by value because the data row outlives the temporary it was built from;
// the lambda runs only when a test applies it to a pending call.
Answer answering(const ImportReport& answer) {
    return [answer](Pending<ImportReport>& pending) { pending.resolve(answer); };
}

Answer failing(const RestError& error) {
    return [error](Pending<ImportReport>& pending) { pending.reject(error); };
}

// Returns an empty string both when the window has no message bar and when the bar is not showing,
// so comparing with QString() means that nothing is being said.
QString shownMessage(QWidget* window) {
    const auto* bar = ui::MessageBarManager::find(window);
    return bar && bar->isShowing() ? bar->text() : QString();
}

// Every text the preview shows: its labels and the passages' painted texts.
QStringList shownTexts(const QWidget* content) {
    QStringList texts;
    for (const ui::TextLabel* label : content->findChildren<ui::TextLabel*>()) {
        texts << label->text();
    }
    // Passages are painted by their cards and are not label widgets, so the loop above cannot find
    // them. They come after all labels whatever their place on screen, so callers may test for
    // presence but not for order.
    for (const ui::PaintedTextCard* card : content->findChildren<ui::PaintedTextCard*>()) {
        for (int i = 0; i < card->paintedTextCount(); ++i) {
            texts << card->paintedText(i);
        }
    }
    return texts;
}

// The import screen of `path` opened over a window, with a signed-in user.
struct Opened {
    // Declared first and therefore destroyed last: the subscription, and the stack with the screen
    // built on this context, must go before it.
    FakeScreenContext f;
    ui::NavigationStack stack;
    HighlightImportScreen* screen = nullptr;
    int highlightUpdates = 0;
    // Needs both `f` and the counter to exist already, hence its place after them. The lambda
    // holds `this`, so an Opened must stay where it was constructed.
    Subscription updates = f.highlightUpdate.subscribe([this] { ++highlightUpdates; });

    explicit Opened(const QString& path) {
        identity::User user;
        user.id = QStringLiteral("user_1");
        // Signing in comes before the screen is built, so the flow starts with a user present.
        f.identity.signInAs(user);
        // A plain page lies beneath the import screen: the stack counts 2 while the screen is open
        // and 1 once it has closed.
        stack.push(new QWidget, ui::NavigationStack::Transition::None);
        screen = new HighlightImportScreen(f, path);
        stack.push(screen, ui::NavigationStack::Transition::None);
        stack.resize(900, 800);
        // Without a shown window isVisible() would be false for every child, and import() checks
        // the progress bar with it.
        stack.show();
    }
    HighlightImportFlow::Stage stage() const { return screen->flow()->stage(); }
};

// Writes the file the tests import and returns its path, or an empty path if it cannot be opened
// or fully written. With `size` at -1 the bytes stay as written; 0 or more cuts or extends the
// file to that length. The file is closed on return, so its bytes are out of the buffer before a
// screen opens it.
QString writtenFile(const QTemporaryDir& dir, const QByteArray& bytes, qint64 size = -1) {
    const QString path = dir.filePath(QStringLiteral("My Clippings.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    if (size >= 0) {
        file.resize(size); // sparse: no disk is filled
    }
    return path;
}

} // namespace

// Qt Test stores column values through the meta-type system, so addColumn and QFETCH need this
// type known to it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Answer)

class TestHighlightImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::Animations::setEnabled(false); }
    void dryRun_data();
    void dryRun();
    void import_data();
    void import();
    void fileWaitsForASignedInUser();
};

// Each row pairs a file with the server's answer. A row with `preview` set needs all its texts
// among those shown; a row without it compares only the first text, as the error.
void TestHighlightImport::dryRun_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("size");   // -1: as written; none written when the file is empty
    QTest::addColumn<Answer>("answer"); // null: nothing may be sent
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QStringList>("texts"); // shown in the preview, or the error's text
    QTest::addColumn<bool>("importable");

    QTest::newRow("preview")
        << kClippings << qint64(-1) << answering(fullPreview()) << true
        << QStringList{"My Clippings.txt",
                       "An e-reader's clippings file with 6 records.",
                       "2 new highlights to add.",
                       "1 highlight already in your library.",
                       "1 note attached to their highlights.",
                       "Skipped: 1 bookmark, 1 passage cut short by the e-reader's clipping limit.",
                       "Line 31: the metadata line names no kind of clipping",
                       "I went to the woods.",
                       "Walden (H. D. Thoreau) · 2026-05-03",
                       "2026-05-04"}
        << true;
    // A preview can succeed and still leave nothing to do: with 0 added, "Import" stays disabled
    // although 3 records were read.
    QTest::newRow("nothing new") << kClippings << qint64(-1) << answering(report(0, 3)) << true
                                 << QStringList{"Nothing new to add.",
                                                "3 highlights already in your library."}
                                 << false;
    // The expected text is the client's own, chosen for the server code; the server's message does
    // not appear in it.
    QTest::newRow("unrecognised")
        << kClippings << qint64(-1)
        << failing(refused(400, "unrecognised_format", "The file is not in a format this server imports"))
        << false
        << QStringList{"My Clippings.txt is not a file Lumiquill can import: it takes an e-reader's "
                       "clippings "
                       "file, a JSON export of highlights or a CSV file of highlights."}
        << false;
    QTest::newRow("unreadable, with its line")
        << kClippings << qint64(-1)
        << failing(refused(400, "unreadable_file",
                           "The file could not be read: a quoted field opened on line 3 is never closed"))
        << false
        << QStringList{"My Clippings.txt could not be read: a quoted field opened on line 3 is never closed."}
        << false;
    QTest::newRow("unreachable")
        << kClippings << qint64(-1) << failing(unreachable()) << false
        << QStringList{"Cannot reach the Lumiquill server. Check your connection and "
                       "try again."}
        << false;
    // One byte above the limit is the smallest size to be refused. The short clippings text is
    // stretched to that length by writtenFile().
    QTest::newRow("over 64 MiB, refused here")
        << kClippings << qint64(HighlightImportFlow::kMaxFileBytes + 1) << Answer() << false
        << QStringList{"My Clippings.txt is larger than 64 MB, more than one import takes. Split it into "
                       "smaller files and import each of them."}
        << false;
    // An empty array with size -1 means that no file is created; the "empty" row below uses size 0
    // to get a real file of no bytes. The two must give different errors.
    QTest::newRow("missing") << QByteArray() << qint64(-1) << Answer() << false
                             << QStringList{"My Clippings.txt could not be found."} << false;
    QTest::newRow("empty") << QByteArray() << qint64(0) << Answer() << false
                           << QStringList{"My Clippings.txt is empty."} << false;
}

// The file is read, sent once as a dry run in the user's zone, and the answer becomes the preview or the
// error with "Retry"; files this side refuses are never sent.
void TestHighlightImport::dryRun() {
    QFETCH(QByteArray, file);
    QFETCH(qint64, size);
    QFETCH(Answer, answer);
    QFETCH(bool, preview);
    QFETCH(QStringList, texts);
    QFETCH(bool, importable);
    QTemporaryDir dir;
    const QString path = file.isEmpty() && size < 0 ? dir.filePath(QStringLiteral("My Clippings.txt"))
                                                    : writtenFile(dir, file, size);
    Opened o(path);
    // Reading finishes through the event loop, so the stage is polled rather than checked at once.
    QTRY_VERIFY(o.stage() != HighlightImportFlow::Stage::Reading);
    if (answer) {
        QCOMPARE(o.f.rest.callsOf("importHighlights").size(), 1);
        QCOMPARE(o.f.rest.calls.last().arguments, (QStringList{"dry run", "Europe/Berlin"}));
        // The bytes must arrive unchanged, byte order mark and CRLF included.
        QCOMPARE(o.f.rest.importRequests[0].file, file);
        QVERIFY(!o.screen->importButton()->isEnabled()); // nothing to import before the answer
        answer(o.f.rest.imports[0]);
    }
    QTRY_VERIFY(o.stage() != HighlightImportFlow::Stage::Checking);
    QCOMPARE(o.screen->importButton()->isEnabled(), importable);
    if (preview) {
        QCOMPARE(o.screen->stateView()->state(), ui::StateView::State::Content);
        const QStringList shown = shownTexts(o.screen->stateView()->content());
        for (const QString& text : texts) {
            // On failure this prints the missing text followed by everything that was shown.
            QVERIFY2(shown.contains(text), qPrintable(text + u'\n' + shown.join(u'\n')));
        }
        QVERIFY(o.screen->progress()->isHidden());
        return;
    }
    QCOMPARE(o.screen->stateView()->state(), ui::StateView::State::Error);
    QCOMPARE(o.screen->stateView()->errorText(), texts.first());
    // A null answer marks a file refused on this side; then no call of any kind may have reached
    // the service.
    if (!answer) {
        QCOMPARE(o.f.rest.calls.size(), 0);
        return;
    }
    // "Retry" asks again, and a preview then shows as usual.
    QTest::mouseClick(o.screen->stateView()->retryButton(), Qt::LeftButton);
    // The first request stays at index 0, so the retry is the second entry and is settled on its
    // own.
    QTRY_COMPARE(o.f.rest.imports.size(), 2);
    o.f.rest.imports[1].resolve(report(1, 0));
    QTRY_COMPARE(o.screen->stateView()->state(), ui::StateView::State::Content);
    QVERIFY(o.screen->importButton()->isEnabled());
}

// `stored` selects which half of import() applies after the message: the closed screen or the one
// kept open.
void TestHighlightImport::import_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored") << answering(report(2, 1))
                            << "Imported 2 highlights; 1 was already in your library." << true;
    QTest::newRow("stored, none there before") << answering(report(1, 0)) << "Imported 1 highlight." << true;
    QTest::newRow("over the server's limit")
        << failing(refused(413))
        << "Nothing was imported. My Clippings.txt is larger than the server takes in one import." << false;
    // The server's own sentence follows "Nothing was imported.", unlike the 413 row, which brings
    // no message and gets the client's wording.
    QTest::newRow("today's allowance used up")
        << failing(refused(429, "rate_limited", "You have imported as many highlights as a day allows."))
        << "Nothing was imported. You have imported as many highlights as a day allows." << false;
    QTest::newRow("unreachable") << failing(unreachable())
                                 << "Nothing was imported. Cannot reach the Lumiquill server. Check your "
                                    "connection and try again."
                                 << false;
}

// "Import" sends the same bytes to be stored, with the upload's progress: success says how many were
// added and how many were there, closes the screen and has Home and Library reload; a failure claims
// nothing and leaves the preview for another try.
void TestHighlightImport::import() {
    QFETCH(Answer, answer);
    QFETCH(QString, message);
    QFETCH(bool, stored);
    QTemporaryDir dir;
    Opened o(writtenFile(dir, kClippings));
    // Index 0 is the dry run made on opening; the real import becomes index 1 in every list of the
    // fake.
    QTRY_COMPARE(o.f.rest.imports.size(), 1);
    o.f.rest.imports[0].resolve(fullPreview());
    QTRY_VERIFY(o.screen->importButton()->isEnabled());

    QTest::mouseClick(o.screen->importButton(), Qt::LeftButton);
    // The import is still unanswered at this click, so a second request would make the size 3
    // instead of 2.
    QTest::mouseClick(o.screen->importButton(), Qt::LeftButton); // one press, one import
    QCOMPARE(o.f.rest.imports.size(), 2);
    QCOMPARE(o.f.rest.calls.last().arguments, (QStringList{"import", "Europe/Berlin"}));
    QCOMPARE(o.f.rest.importRequests[1].file, kClippings);
    QVERIFY(o.screen->progress()->isVisible());
    QVERIFY(!o.screen->cancelButton()->isEnabled());
    // 256 KiB out of 1 MiB must read 256 on the bar; a percentage would give 25.
    o.f.rest.importProgress[1](256 * 1024, 1024 * 1024);
    QCOMPARE(o.screen->progress()->value(), 256);

    answer(o.f.rest.imports[1]);
    QTRY_COMPARE(shownMessage(&o.stack), message);
    if (stored) {
        // The page has left the stack here, so `o.screen` must not be used any more; the return
        // keeps the checks below to failures.
        QTRY_COMPARE(o.stack.count(), 1);
        QTRY_COMPARE(o.highlightUpdates, 1);
        return;
    }
    QCOMPARE(o.stack.count(), 2);
    QVERIFY(o.screen->cancelButton()->isEnabled());
    QVERIFY(o.screen->progress()->isHidden());
    QVERIFY(o.screen->importButton()->isEnabled());
    QCOMPARE(o.screen->stateView()->state(), ui::StateView::State::Content);
    // Gives the event loop time to deliver a late update; checked at once, the zero could pass
    // merely because nothing had run yet.
    QTest::qWait(20);
    QCOMPARE(o.highlightUpdates, 0);
}

// A dropped file or `--import` while nobody is signed in: the user is told, and the preview opens once
// someone signs in (not before the identity client is ready).
void TestHighlightImport::fileWaitsForASignedInUser() {
    QTemporaryDir dir;
    const QString path = writtenFile(dir, kClippings);
    FakeScreenContext f;
    f.identity.ready = false;
    ui::NavigationStack stack;
    stack.push(new QWidget, ui::NavigationStack::Transition::None);
    stack.resize(900, 700);
    stack.show();
    // Takes a function that returns the stack, and is declared after the stack and the context so
    // that it is destroyed before them.
    ImportRequests requests(f, [&stack] { return &stack; });

    requests.open(path);
    QCOMPARE(stack.count(), 1);
    // While the identity client is not ready it is unknown whether someone is signed in, so the
    // user is not yet told to do so.
    QCOMPARE(shownMessage(&stack), QString());
    f.identity.ready = true;
    // Setting the fake's field announces nothing by itself; the signal has to be emitted by hand.
    emit f.identity.changed();
    QCOMPARE(shownMessage(&stack),
             QStringLiteral(
                 "Sign in to import My Clippings.txt. Its preview opens as soon as you are signed in."));
    QCOMPARE(stack.count(), 1);
    QCOMPARE(requests.waiting(), path);

    identity::User user;
    user.id = QStringLiteral("user_1");
    f.identity.signInAs(user);
    QTRY_COMPARE(stack.count(), 2);
    auto* screen = qobject_cast<HighlightImportScreen*>(stack.currentPage());
    QVERIFY(screen);
    QCOMPARE(screen->flow()->path(), path);
    // The waiting path is cleared once its screen is open, and the single dry run below shows that
    // the file was taken up only once.
    QVERIFY(requests.waiting().isEmpty());
    QTRY_COMPARE(f.rest.callsOf("importHighlights").size(), 1);
}

QTEST_MAIN(TestHighlightImport)
#include "tst_highlight_import.moc"
