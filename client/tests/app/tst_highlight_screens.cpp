// Home and the full capture screen in the real main window tree against lumiquill-server: a signed-up
// user starts with an empty Home, captures a highlight through the screen, and sees it and the counts.
#include "app/rest_services.h"
#include "app/tab_frame.h"
#include "await_pending.h"
#include "core/app_events.h"
#include "core/environment.h"
#include "core/helper_date.h"
#include "identity/identity_client.h"
#include "main_window_harness.h"
#include "platform/memory_secure_store.h"
#include "screens/capture/capture_highlight_screen.h"
#include "screens/highlights/highlight_card.h"
#include "screens/home/empty_highlights_container.h"
#include "screens/home/home.h"
#include "screens/home/home_view.h"
#include "service/highlight_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/bottom_nav_bar.h"
#include "ui/button.h"
#include "ui/chip.h"
#include "ui/icon_button.h"
#include "ui/message_bar.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_field.h"
#include "ui/text_label.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using identity::IdentityClient;

namespace {

constexpr int kTimeoutMs = 30000; // Argon2id hashing is slow under sanitizers

// Keeps the order of countLabels(); the test relies on the first text being the productivity
// count.
QStringList countsOf(const HomeView& home) {
    QStringList texts;
    for (const ui::TextLabel* label : home.countLabels())
        texts << label->text();
    return texts;
}

} // namespace

class TestHighlightScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void captureThroughTheScreenAndSeeItOnHome();

private:
    QTemporaryDir settingsDir_;
    TestServer server_;
    std::unique_ptr<IdentityClient> client_;
};

// Settings are redirected to the temporary folder before any window exists, so the test neither
// reads nor changes the user's own. If a check fails here, QtTest skips the test below, which
// dereferences client_.
void TestHighlightScreens::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    // Without transitions, page counts and visibility settle without waiting for an animation.
    ui::Animations::setEnabled(false);
    LUMIQUILL_START_TEST_SERVER(server_);
    server_.useAsBackend();
    client_ = server_.signUpNewUser(QStringLiteral("home"), kTimeoutMs);
    QVERIFY(client_);
}

void TestHighlightScreens::cleanupTestCase() {
    // The client goes while server_ is still alive.
    client_.reset();
}

// One long scenario in which later steps build on earlier ones: the saved highlight is what Home
// shows and what the tab switch at the end reloads.
void TestHighlightScreens::captureThroughTheScreenAndSeeItOnHome() {
    MainWindowHarness window(*client_, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
    ui::NavigationStack* top = window.top();
    Layout* layout = window.layout();
    QVERIFY(layout);
    auto* home = layout->findChild<HomeView*>();
    QVERIFY(home);

    // A new account: zeros and the empty state with its button.
    QCOMPARE(countsOf(*home), QStringList(4, QStringLiteral("0 highlights")));
    QTRY_COMPARE_WITH_TIMEOUT(home->recentView()->state(), ui::StateView::State::Empty, kTimeoutMs);
    auto* empty = home->findChild<EmptyHighlightsContainer*>();
    QVERIFY(empty && empty->captureButton()->isVisible());
    QTest::mouseClick(empty->captureButton(), Qt::LeftButton);
    // The capture screen is pushed onto the top-level stack above the layout, so the count goes
    // from 1 to 2, and back to 1 once the save closes it.
    QTRY_COMPARE(top->count(), 2);
    auto* screen = qobject_cast<CaptureHighlightScreen*>(top->currentPage());
    QVERIFY(screen);
    // The form may not exist yet when the screen opens, so the pointer is tested on each poll and
    // fetched for use only afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(screen->form() && screen->form()->isVisible(), kTimeoutMs);
    CaptureHighlightForm* form = screen->form();

    int announced = 0;
    // Counts from before the blank save, so the 1 expected later covers both clicks: the refused
    // one announces nothing, the real one announces once.
    const Subscription counting = highlightUpdateController().subscribe([&] { ++announced; });
    QSignalSpy homeStates(home->recentView(), &ui::StateView::stateChanged);

    // A blank highlight is refused at the form; the server gets nothing.
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    QCOMPARE(form->highlightField()->errorText(), QStringLiteral("Highlight text cannot be empty!"));

    // Tags: added, a duplicate refused, one removed.
    QTest::keyClicks(form->highlightField()->plainTextEdit(),
                     QStringLiteral("Deep work: schedule long focused blocks for productivity."));
    QTest::keyClicks(form->sourceField()->lineEdit(), QStringLiteral("Notebook"));
    // Goes through key events rather than setText(), so the input's own handling of Return decides
    // whether the tag is accepted.
    const auto enterTag = [&](const QString& tag) {
        QTest::keyClicks(form->tagInput()->lineEdit(), tag);
        QTest::keyClick(form->tagInput()->lineEdit(), Qt::Key_Return);
    };
    enterTag(QStringLiteral("focus"));
    enterTag(QStringLiteral("focus")); // refused: it stays in the input
    QCOMPARE(form->tagInput()->text(), QStringLiteral("focus"));
    // Key clicks add to what is in the input; without clearing it, the next tag would be typed as
    // "focushabits".
    form->tagInput()->setText(QString());
    enterTag(QStringLiteral("habits"));
    QCOMPARE(form->tags(), (QStringList{"focus", "habits"}));
    for (ui::Chip* chip : form->tagChips()->findChildren<ui::Chip*>()) {
        if (chip->text() == QLatin1String("habits")) {
            // The click has to land in the chip's close area to remove the tag. The loop ends
            // right after it, since the removal changes the chips this list was taken from.
            QTest::mouseClick(chip, Qt::LeftButton, {}, chip->closeRect().center());
            break;
        }
    }
    QCOMPARE(form->tags(), QStringList{"focus"});

    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // The screen closes and its message stays on the window for its four seconds.
    QTRY_COMPARE_WITH_TIMEOUT(top->count(), 1, kTimeoutMs);
    // Looked up from the window root, because the capture screen that saved the highlight has been
    // closed.
    auto* bar = ui::MessageBarManager::find(window.root.get());
    QVERIFY(bar && bar->isShowing());
    QCOMPARE(bar->text(), QStringLiteral("Highlight saved successfully!"));
    // Brackets the four seconds from both sides: still showing after 3.5 s, gone within a further
    // 2 s.
    QTest::qWait(3500);
    QVERIFY(bar->isShowing());
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isShowing(), 2000);
    QCOMPARE(announced, 1);

    // Home reloaded on the announcement: the highlight as a card, the counts from the server.
    QTRY_COMPARE_WITH_TIMEOUT(home->cards().size(), 1, kTimeoutMs);
    // Refers into the card, so it is read before the tab switch below makes Home reload.
    const Highlight& shown = home->cards().first()->highlight();
    QCOMPARE(shown.content, QStringLiteral("Deep work: schedule long focused blocks for productivity."));
    QCOMPARE(shown.source, std::optional<QString>(QStringLiteral("Notebook")));
    // The comment field was never touched and must come back as no value, not as an empty string.
    QCOMPARE(shown.comment, std::optional<QString>());
    QCOMPARE(shown.tags, QStringList{"focus"});
    // The server's own totals serve as the expected value, so the test need not assume which
    // category the highlight was counted in. A total of 1 must read "1 highlights", as the label
    // has no singular form.
    const std::optional<HighlightTotals> totals =
        awaitPending(highlightRestService().getHighlightTotals(*client_->lastActiveToken()), kTimeoutMs)
            .value;
    QVERIFY(totals);
    QTRY_COMPARE(countsOf(*home).first(),
                 QString::number(totals->productivity) + QStringLiteral(" highlights"));

    // Selecting Library does not reload Home; selecting Home does.
    homeStates.clear();
    layout->navBar()->chooseItem(1);
    // Time for an unwanted reload to show itself, as there is no event to wait for.
    QTest::qWait(300);
    QCOMPARE(homeStates.count(), 0);
    layout->navBar()->chooseItem(0);
    QTRY_VERIFY(homeStates.count() >= 2); // loading, then the reloaded list
    // The spy holds one argument list per signal, so this is the state passed by the first signal
    // after the switch back to Home.
    QCOMPARE(homeStates.first().first().value<ui::StateView::State>(), ui::StateView::State::Loading);
    QTRY_COMPARE(home->recentView()->state(), ui::StateView::State::Content);
}

QTEST_MAIN(TestHighlightScreens)
#include "tst_highlight_screens.moc"
