// The Settings tab in the real main window tree against lumiquill-server: the reduced page signed out,
// the notification card, the usage counters, the support forms and the account deletion as a signed-up
// user sees them, checked against what the server then holds (through its API and its database file).
#include "app/capture_outbox.h"
#include "app/rest_services.h"
#include "app/restart_widget.h"
#include "app/tab_frame.h"
#include "call_outcome.h"
#include "core/helper_date.h"
#include "fake_backend.h"
#include "identity/identity_client.h"
#include "main_window_harness.h"
#include "platform/memory_secure_store.h"
#include "screens/legal/legal_screen.h"
#include "screens/settings/account_card.h"
#include "screens/settings/account_deletion_dialog.h"
#include "screens/settings/app_info_card.h"
#include "screens/settings/notification_settings_card.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/usage_limits_card.h"
#include "screens/support/support_forms.h"
#include "screens/support/support_screens.h"
#include "service/highlight_rest_service.h"
#include "service/notification_rest_service.h"
#include "service/support_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/app_bar.h"
#include "ui/bottom_nav_bar.h"
#include "ui/button.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/message_bar.h"
#include "ui/navigation_stack.h"
#include "ui/radio_button.h"
#include "ui/switch.h"
#include "ui/text_field.h"
#include "ui/text_label.h"

#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>

using identity::IdentityClient;

namespace {

constexpr int kTimeoutMs = 30000; // Argon2id hashing is slow under sanitizers
// The same index opens the window on this tab, finds its page in settings(), and selects it in the
// navigation bar, so the three uses have to agree with the tab order.
constexpr int kSettingsTab = 3;

// The main window tree as the program builds it, shown on the Settings tab.
struct MainWindow : MainWindowHarness {
    explicit MainWindow(IdentityClient& client)
        : MainWindowHarness(client, kSettingsTab) {
        show();
    }

    // Can be null while the tab has no page yet, so the tests check the pointer before following
    // it, mostly inside a retry.
    SettingsScreen* settings() const { return tabPage<SettingsScreen>(kSettingsTab); }
};

// Delivers the focus-out event straight to the editor, so the field's leave handling runs without
// the window system moving focus. sendEvent is synchronous, which is why the event can live on the
// stack.
void leaveField(ui::TextField* field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field->editor(), &out);
}

// A field wraps either a single-line or a multi-line editor; a null lineEdit() means the latter.
// Keys are added to whatever the field already holds, so clear it first to replace text.
void type(ui::TextField* field, const QString& text) {
    if (field->lineEdit())
        QTest::keyClicks(field->lineEdit(), text);
    else
        QTest::keyClicks(field->plainTextEdit(), text);
}

// Rows of `table` that belong to `userId` in the server's database (read-only, beside the server).
int rowsOf(const QString& database, const char* table, const QString& userId) {
    sqlite3* db = nullptr;
    // SQLite usually hands back a handle even when opening fails, so it is closed here too. The -1
    // cannot be mistaken for an empty table, so a check for 0 rows fails when the file is
    // unreadable.
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    // The server may hold a lock on the same file; wait up to five seconds for it before the query
    // fails.
    sqlite3_busy_timeout(db, 5000);
    // A table name cannot be a bound parameter, so it is concatenated; callers pass literals. A
    // table without a user_id column makes the prepare fail and the result stays -1.
    const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table + " WHERE user_id = ?1";
    sqlite3_stmt* statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
        const QByteArray id = userId.toUtf8();
        // The statement outlives `id`, which ends with this block, so SQLite is told to take its
        // own copy.
        sqlite3_bind_text(statement, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
    }
    // Finalizing comes before closing, because sqlite3_close refuses a connection with open
    // statements. After a failed prepare the statement is null and this does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

// Carries the current time, which matters to deleteAccount: it later asks the server for today's
// highlights.
Json highlightBody(const QString& content) {
    return insertHighlightBody(Highlight(std::nullopt, content, DateTime::now(), QStringLiteral("Notebook"),
                                         std::nullopt, std::nullopt, {}, false, false));
}

} // namespace

// Qt Test runs the slots in the order they are declared, all against one server process. Each
// signed-in test signs up its own user, so row counts and usage counters start from zero.
// supportForms stops the server and must bring it back, since deleteAccount runs after it.
class TestSettingsEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void signedOutShowsTheLegalTexts();
    void notificationsAndTheirEmail();
    void usageAfterACaptureElsewhere();
    void supportForms();
    void deleteAccount();

private:
    QString database() const { return QDir(server_.dataDir()).filePath(QStringLiteral("lumiquill.db")); }
    void postHighlight(IdentityClient& client, const QString& content);

    // Holds the user-scope settings written during the run and is removed with the test object.
    QTemporaryDir settingsDir_;
    TestServer server_;
};

void TestSettingsEndToEnd::initTestCase() {
    // Sends the standard locations to test directories, so a run does not touch the files of
    // whoever starts it.
    QStandardPaths::setTestModeEnabled(true);
    // Has to come before the first QSettings object, since a changed path does not affect existing
    // ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    ui::Animations::setEnabled(false);
    // Due e-mails are looked for every second, so one set a minute ahead goes out within the test.
    server_.setExtraArguments({QStringLiteral("--scheduler-tick-seconds"), QStringLiteral("1")});
    // The extra arguments above are set first because they belong to the command line the server
    // is started with.
    LUMIQUILL_START_TEST_SERVER(server_);
    // The REST services used below are called without a server address, so the running test server
    // is made their backend before the first call.
    server_.useAsBackend();
}

// Posts through the API, bypassing the window. The client must be signed in, as its token is
// dereferenced. A failed check returns from this helper only: the calling test is marked as failed
// but carries on.
void TestSettingsEndToEnd::postHighlight(IdentityClient& client, const QString& content) {
    const CallOutcome posted = awaitOutcome(
        highlightRestService().insertHighlight(*client.lastActiveToken(), highlightBody(content)));
    QVERIFY2(posted.value.has_value(), posted.error ? qPrintable(posted.error->text) : "not finished");
}

void TestSettingsEndToEnd::signedOutShowsTheLegalTexts() {
    // A fresh in-memory store holds no earlier session, so the client becomes ready without a
    // user. It is declared before the window, which refers to it and is therefore destroyed first.
    auto client =
        std::make_unique<IdentityClient>(server_.publishableKey(), std::make_shared<MemorySecureStore>());
    client->start();
    QTRY_VERIFY_WITH_TIMEOUT(client->isReady(), kTimeoutMs);
    MainWindow window(*client);
    QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
    SettingsScreen* screen = window.settings();
    QVERIFY(screen);
    QTRY_VERIFY(screen->offlinePage() && screen->offlinePage()->isVisible());
    // The two pages exclude each other: signed out, the full settings page does not exist at all,
    // rather than being hidden.
    QVERIFY(!screen->settingsPage());
    OfflineSettingsPage* page = screen->offlinePage();
    QCOMPARE(page->sectionTitles().size(), 1);
    QCOMPARE(page->sectionTitles()[0]->text(), QStringLiteral("App Info & Support"));
    // Signed out there are two rows, both legal texts; supportForms expects five for a signed-in
    // user.
    const QList<ui::ListRow*> rows = page->appInfoCard()->rows();
    QCOMPARE(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(rows[i], Qt::LeftButton);
        // One page on the stack is the tab frame, two means the legal screen was pushed over it.
        // Going back must return to one before the next row is clicked.
        QTRY_COMPARE(window.top()->count(), 2);
        auto* legal = qobject_cast<LegalScreen*>(window.top()->currentPage());
        QVERIFY(legal);
        QCOMPARE(legal->appBar()->title(), rows[i]->text());
        // The last line of each legal text is expected to carry a contact address.
        QVERIFY(legal->lines().last().contains(QStringLiteral("@")));
        QTest::mouseClick(legal->appBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(window.top()->count(), 1);
        QVERIFY(page->isVisible());
    }
}

void TestSettingsEndToEnd::notificationsAndTheirEmail() {
    auto client = server_.signUpNewUser(QStringLiteral("notify"), kTimeoutMs);
    QVERIFY(client);
    const QString address = client->user()->primaryEmailAddress();
    const QString token = *client->lastActiveToken();
    postHighlight(*client, QStringLiteral("Deep work needs long blocks of focused time."));
    MainWindow window(*client);
    QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
    QTRY_VERIFY(window.settings() && window.settings()->settingsPage());
    SettingsPage* page = window.settings()->settingsPage();
    QStringList titles;
    for (const ui::TextLabel* title : page->sectionTitles())
        titles << title->text();
    QCOMPARE(titles, (QStringList{"Account & Profile", "Notification Settings", "Notes Folder",
                                  "Quick Capture Shortcut", "Usage Limits", "App Info & Support"}));
    QCOMPARE(page->accountCard()->emailField()->text(), address);

    // Nothing stored: off; switched on, the defaults arrive from the fetch that follows the update.
    NotificationSettingsCard* card = page->notificationCard();
    // Wait for the first load, otherwise the off state checked next might just be a card that has
    // not heard from the server.
    QTRY_VERIFY_WITH_TIMEOUT(!card->isLoading(), kTimeoutMs);
    QVERIFY(!card->isEnabled());
    QTest::mouseClick(card->enableSwitch(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(card->emailField()->isVisible(), kTimeoutMs);
    QCOMPARE(card->emailField()->text(), address);
    QCOMPARE(card->frequencyBox()->currentText(), QStringLiteral("Daily"));
    // The default is 21:00 UTC, shown in local time: 23:00 at UTC+2, 02:30 at UTC+5:30. Offsets
    // with half hours are why the minute is compared as well.
    const QTime nine = QDateTime(QDate::currentDate(), QTime(21, 0), Qt::UTC).toLocalTime().time();
    QCOMPARE(card->notificationTime().hour, nine.hour());
    QCOMPARE(card->notificationTime().minute, nine.minute());

    // Asks the server afresh on each call and runs the event loop until the reply arrives. An
    // empty result means either no answer in time or no stored configuration, so callers that
    // retry must cope with both.
    auto stored = [&]() -> std::optional<NotificationConfig> {
        std::optional<NotificationConfig> result;
        notificationRestService().fetchNotificationConfig(token).then(
            nullptr, [&](const std::optional<NotificationConfig>& config) { result = config; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, kTimeoutMs))
            return std::nullopt;
        return result;
    };

    // Frequency, then a time one minute ahead: each sends the whole card and the server keeps it.
    card->frequencyBox()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // signal is emitted by hand.
    emit card->frequencyBox()->activated(1);
    // The stand-by configuration has an empty frequency, so a missing answer never equals WEEKLY
    // and the comparison is retried.
    QTRY_COMPARE_WITH_TIMEOUT(stored().value_or(NotificationConfig({}, {}, {}, false)).frequency,
                              QStringLiteral("WEEKLY"), kTimeoutMs);
    // Back to daily, so the time chosen below comes due today whatever the weekday.
    card->frequencyBox()->setCurrentIndex(0);
    emit card->frequencyBox()->activated(0);
    // Switched on after 21:00 UTC, today's occurrence is already due and goes out late; only the mail of
    // the new time counts below.
    const QDir outbox(QDir(server_.dataDir()).filePath(QStringLiteral("outbox")));
    // Counts the mail files the server has written; a folder that does not exist yet counts as
    // zero.
    const auto mails = [&] { return outbox.entryList({QStringLiteral("*.eml")}, QDir::Files).size(); };
    // Three seconds cover about three scheduler ticks, enough for a late mail to be written before
    // the baseline is taken.
    QTest::qWait(3000);
    const qsizetype before = mails();
    // The picker below drops the seconds: at 14:30:45 this is 14:31:45, and 14:31 is chosen, 15
    // seconds away. The mail is thus due within a minute at most.
    const QDateTime soon = QDateTime::currentDateTime().addSecs(60);
    // Replaces the picker behind the time button with one that answers at once, so it must be
    // installed before the click.
    card->setTimePicker([&](QWidget*, const QTime&) {
        return std::optional<QTime>(QTime(soon.time().hour(), soon.time().minute()));
    });
    QTest::mouseClick(card->timeButton(), Qt::LeftButton);
    // The server keeps the start in UTC, so 14:31 chosen at UTC+2 is expected as "12:31".
    const QString expectedStart =
        QDateTime(QDate::currentDate(), QTime(soon.time().hour(), soon.time().minute()))
            .toUTC()
            .toString(QStringLiteral("HH:mm"));
    // The lambda is called inside the macro's expression, so each retry fetches the configuration
    // again. In an ISO string such as 2026-01-01T21:00:00, five characters from index 11 are the
    // hour and minute, "21:00".
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto config = stored();
            return config && config->frequency == QLatin1String("DAILY") && config->enabled &&
                   config->email == address &&
                   dateUTCToISOString(config->startDate).mid(11, 5) == expectedStart;
        }(),
        kTimeoutMs);

    // A malformed address is not sent when the field is left.
    QLineEdit* editor = card->emailField()->lineEdit();
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("reader@localhost"));
    leaveField(card->emailField());
    // There is no event to wait for when nothing should be sent, so a fixed pause gives an
    // unwanted update time to reach the server.
    QTest::qWait(500);
    QCOMPARE(stored()->email, address);

    // The scheduler, ticking every second, mails one summary once that minute has come.
    QTRY_VERIFY_WITH_TIMEOUT(mails() > before, 150000);
    // Several more ticks pass while the time is already due; the count must still have grown by
    // exactly one, so a repeat on each tick would be caught.
    QTest::qWait(3000);
    QCOMPARE(mails(), before + 1);
}

void TestSettingsEndToEnd::usageAfterACaptureElsewhere() {
    auto client = server_.signUpNewUser(QStringLiteral("usage"), kTimeoutMs);
    QVERIFY(client);
    MainWindow window(*client);
    QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
    QTRY_VERIFY(window.settings() && window.settings()->settingsPage());
    UsageLimitsCard* usage = window.settings()->settingsPage()->usageCard();
    // The first load has to finish before leaving the tab, or a late reply could later pass for a
    // reload.
    QTRY_COMPARE_WITH_TIMEOUT(usage->highlightsText(), QStringLiteral("0 / 100"), kTimeoutMs);
    window.layout()->navBar()->chooseItem(0);
    postHighlight(*client, QStringLiteral("A capture made while another tab was shown."));
    // Gives an unwanted reload time to show before the old figure is checked.
    QTest::qWait(300);
    QCOMPARE(usage->highlightsText(), QStringLiteral("0 / 100")); // only a tab selection reloads
    window.layout()->navBar()->chooseItem(kSettingsTab);
    QTRY_COMPARE_WITH_TIMEOUT(usage->highlightsText(), QStringLiteral("1 / 100"), kTimeoutMs);
}

void TestSettingsEndToEnd::supportForms() {
    auto client = server_.signUpNewUser(QStringLiteral("support"), kTimeoutMs);
    QVERIFY(client);
    const QString userId = client->user()->id;
    MainWindow window(*client);
    QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
    QTRY_VERIFY(window.settings() && window.settings()->settingsPage());
    const QList<ui::ListRow*> rows = window.settings()->settingsPage()->appInfoCard()->rows();
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[4]->text(), QStringLiteral("Propose a Feature"));

    // Opens the row's screen, checks the empty form, fills it and submits it.
    auto submitted = [&](int row, const QString& expectedError,
                         const std::function<void(SupportForm*)>& fill) -> SupportScreen* {
        // QVERIFY cannot be used in a lambda that returns a value, so each failed step returns
        // null and the caller checks that. The final click is not waited for: the caller decides
        // whether success or failure should follow.
        QTest::mouseClick(rows[row], Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return window.top()->count() == 2; }))
            return nullptr;
        auto* screen = qobject_cast<SupportScreen*>(window.top()->currentPage());
        if (!screen || !QTest::qWaitFor([&] { return screen->form() != nullptr; }, kTimeoutMs))
            return nullptr;
        // An empty expected error skips the blank submission, as for the feature form and the
        // offline attempt. Otherwise the first text field must show the error and the screen must
        // stay open.
        if (!expectedError.isEmpty()) {
            QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
            const QList<ui::TextField*> fields = screen->form()->findChildren<ui::TextField*>();
            if (fields.isEmpty() || fields.first()->errorText() != expectedError ||
                window.top()->count() != 2)
                return nullptr;
        }
        fill(screen->form());
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        return screen;
    };

    // Row index and form type belong together: each filler casts the form statically, so pairing a
    // row with the wrong filler would be undefined behaviour.
    const QList<std::tuple<int, QString, QString, std::function<void(SupportForm*)>>> cases{
        {3, "Please enter Feedback Title", "Feedback submitted successfully!",
         [](SupportForm* form) {
             auto* feedback = static_cast<FeedbackForm*>(form);
             type(feedback->titleField(), QStringLiteral("Lovely"));
             type(feedback->descriptionField(), QStringLiteral("The capture window is fast."));
         }},
        {2, "Please enter Bug Title", "Bug report submitted successfully!",
         [](SupportForm* form) {
             for (ui::TextField* field : static_cast<BugReportForm*>(form)->fields())
                 type(field, QStringLiteral("Something"));
         }},
        {4, QString(), "Feature request submitted: Other",
         [](SupportForm* form) {
             auto* feature = static_cast<FeatureRequestForm*>(form);
             feature->choices().last()->click();
             type(feature->ideaField(), QStringLiteral("Highlights from e-books"));
         }},
    };
    int sent = 0;
    for (const auto& [row, error, success, fill] : cases) {
        // Used only for the null check, because a successful submission takes the screen off the
        // stack.
        SupportScreen* screen = submitted(row, error, fill);
        QVERIFY2(screen, qPrintable(QStringLiteral("row %1").arg(row)));
        QTRY_COMPARE_WITH_TIMEOUT(window.top()->count(), 1, kTimeoutMs);
        QCOMPARE(window.message(), success);
        ++sent;
        // The three kinds of message share one table and one user, so the count grows 1, 2, 3. A
        // read error gives -1 and is retried.
        QTRY_COMPARE_WITH_TIMEOUT(rowsOf(database(), "support_messages", userId), sent, kTimeoutMs);
    }

    // With the server stopped: the red message, and the form stays as typed.
    server_.stop();
    SupportScreen* screen = submitted(3, QString(), [](SupportForm* form) {
        auto* feedback = static_cast<FeedbackForm*>(form);
        type(feedback->titleField(), QStringLiteral("Offline"));
        type(feedback->descriptionField(), QStringLiteral("Kept"));
    });
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(window.message(), QStringLiteral("Failed to send. Please try again."),
                              kTimeoutMs);
    // The very same screen must still be on top, so the text compared next is what was typed and
    // not a refilled form.
    QCOMPARE(window.top()->currentPage(), screen);
    auto* feedback = static_cast<FeedbackForm*>(screen->form());
    QCOMPARE(feedback->titleField()->text(), QStringLiteral("Offline"));
    QCOMPARE(feedback->descriptionField()->text(), QStringLiteral("Kept"));
    QVERIFY(screen->submitButton()->isEnabled());
    // start() reports an error text, empty on success. The restart serves the next test as well as
    // the check that the failed message was not stored: the count stays at 3.
    QVERIFY(server_.start().isEmpty());
    QCOMPARE(rowsOf(database(), "support_messages", userId), sent);
}

void TestSettingsEndToEnd::deleteAccount() {
    auto client = server_.signUpNewUser(QStringLiteral("delete"), kTimeoutMs);
    QVERIFY(client);
    // User id, address and token are copied now, because the client has no signed-in user once the
    // account is gone.
    const QString userId = client->user()->id;
    const QString address = client->user()->primaryEmailAddress();
    const QString oldToken = *client->lastActiveToken();
    postHighlight(*client, QStringLiteral("Something to delete."));
    // Together with the highlight above and the feedback below, this puts rows in three tables, so
    // finding them empty later proves a deletion.
    QVERIFY(awaitOutcome(notificationRestService().updateNotificationConfig(
                             oldToken, notificationConfigBody(address, "DAILY", "2026-01-01T21:00:00", true)))
                .value);
    QVERIFY(
        awaitOutcome(supportRestService().insertUserFeedback(oldToken, userFeedbackBody("t", "d"))).value);

    // Captures still waiting on this machine: this user's go with the account, another user's stay.
    QTemporaryDir outboxDir;
    FakeRestServices unposted; // never answers, so entries stay until discarded
    // Both outboxes use one directory and differ in the user their callback reports. The first one
    // then counts two entries, so it also sees what the other added.
    CaptureOutbox outbox(outboxDir.path(), unposted, [&] {
        return std::optional<CaptureOutbox::SignedIn>(CaptureOutbox::SignedIn{userId, oldToken});
    });
    outbox.add(highlightBody(QStringLiteral("mine")));
    CaptureOutbox other(outboxDir.path(), unposted, [] {
        return std::optional<CaptureOutbox::SignedIn>(CaptureOutbox::SignedIn{"someone-else", "t"});
    });
    other.add(highlightBody(QStringLiteral("theirs")));
    QCOMPARE(outbox.pendingEntries().size(), 2);

    MainWindow window(*client);
    // The window gets a pointer while the test keeps the outbox, which is declared earlier and so
    // outlives it.
    window.screens.setCaptureOutbox(&outbox);
    QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
    QTRY_VERIFY(window.settings() && window.settings()->settingsPage());
    AccountCard* card = window.settings()->settingsPage()->accountCard();
    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(card->deletionDialog());
    auto* dialog = qobject_cast<AccountDeletionDialog*>(card->deletionDialog());
    QVERIFY(dialog);
    // A well-formed address that is not the account's own must leave the delete button disabled.
    QTest::keyClicks(dialog->confirmationField()->lineEdit(), QStringLiteral("someone@example.com"));
    QVERIFY(!dialog->deleteButton()->isEnabled());
    dialog->confirmationField()->lineEdit()->clear();
    QTest::keyClicks(dialog->confirmationField()->lineEdit(), address);
    QVERIFY(dialog->deleteButton()->isEnabled());
    // Set up before the click so that no restart signal is missed.
    QSignalSpy restarted(window.root.get(), &RestartWidget::restarted);
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);

    // Signed out, the window rebuilt without the user, and told why.
    QTRY_VERIFY_WITH_TIMEOUT(restarted.count() >= 1, kTimeoutMs);
    QVERIFY(!client->isSignedIn());
    // Settings are looked up again from the window, because the restart rebuilt the tree; the card
    // and dialog pointers from before are not used past this point.
    QTRY_VERIFY(window.settings() && window.settings()->offlinePage());
    QTRY_VERIFY(!window.message().isEmpty());
    // Two outcomes are accepted: the server removed the sign-in account too, or the message refers
    // to the identity service. The flag decides whether the sign-in check at the end can run.
    const bool signInAccountDeleted = window.message() == QLatin1String("Your account was deleted.");
    QVERIFY2(signInAccountDeleted || window.message().contains(QStringLiteral("identity service")),
             qPrintable(window.message()));

    // Nothing of the user is left on the server ...
    for (const char* table :
         {"highlights", "notification_settings", "support_messages", "summaries", "scheduled_mails", "jobs"})
        QCOMPARE(rowsOf(database(), table, userId), 0);
    // ... its API answers the old token with a refusal or with nothing ...
    const CallOutcome settings = awaitOutcome(notificationRestService().fetchNotificationConfig(oldToken));
    QVERIFY(settings.error ? settings.error->httpStatus == 401 : settings.value == QStringLiteral("none"));
    const CallOutcome today = awaitOutcome(
        highlightRestService().fetchHighlights(oldToken, QDate::currentDate().toString(Qt::ISODate)));
    QVERIFY(today.error ? today.error->httpStatus == 401 : today.value == QStringLiteral("[]"));
    // ... and this machine keeps only the other user's capture.
    QCOMPARE(outbox.pendingEntries().size(), 1);

    // The sign-in account: gone when the server says so, and then no new sign-in gets through.
    if (!signInAccountDeleted)
        QSKIP("This server leaves the sign-in account to the identity service");
    // A new client with an empty store cannot resume the old session, so it has to sign in with
    // address and password.
    auto again =
        std::make_unique<IdentityClient>(server_.publishableKey(), std::make_shared<MemorySecureStore>());
    again->start();
    QTRY_VERIFY_WITH_TIMEOUT(again->isReady(), kTimeoutMs);
    // Empty until the callback runs, which keeps "no reply yet" apart from a refused sign-in.
    std::optional<identity::IdentityResult<identity::SignInAttempt>> attempt;
    again->signIn(address, QStringLiteral("correct horse battery staple"), nullptr,
                  [&](const auto& result) { attempt = result; });
    QTRY_VERIFY_WITH_TIMEOUT(attempt.has_value(), kTimeoutMs);
    QVERIFY(!attempt->ok());
    QVERIFY(!again->isSignedIn());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSettingsEndToEnd)
#include "tst_settings_e2e.moc"
