// The settings cards against the fake services: what the notification card shows and sends, the usage
// counters, the avatar upload, the account deletion, the data export and the notes folder.
#include "fake_backend.h"
#include "screens/session/clerk_avatar.h"
#include "screens/settings/account_card.h"
#include "screens/settings/account_deletion_dialog.h"
#include "screens/settings/notes_folder_card.h"
#include "screens/settings/notification_settings.h"
#include "screens/settings/notification_settings_card.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/usage_limits_card.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/list_row.h"
#include "ui/message_bar.h"
#include "ui/radio_button.h"
#include "ui/switch.h"
#include "ui/text_field.h"
#include "ui/text_label.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

namespace ns = notification_settings;

namespace {

// Drives the cards with simulated clicks and key presses and plays the server by hand.
// FakeScreenContext records the requests and keeps their pending answers in lists, so a test
// triggers an action, checks what was sent, then resolves or rejects an answer by its index in
// order of request. Answers to REST requests may arrive through the event loop, which is why QTRY_
// macros or a short wait follow them. Each test declares its context before the card, so that the
// card is destroyed first and never outlives the services it uses.
const QString kAddress = QStringLiteral("reader@example.org");

// Gives the same user on each call. The address doubles as the default for the notification e-mail
// and as the text to type when deleting the account.
SignedInUserSource reader() {
    return [] { return std::optional<SignedInUser>(SignedInUser{QStringLiteral("user_1"), kAddress}); };
}

// An answer with an HTTP error status. The raw text stands for what a server might send; the
// messages the tests expect do not contain it.
RestError serviceError(int status = 500) {
    RestError error;
    error.kind = RestError::Kind::Status;
    error.httpStatus = status;
    error.text = QStringLiteral("Exception: failed");
    return error;
}

// Gives an empty string both when the window has no message bar and when its bar is hidden, so
// comparing with QString() checks that the user was told nothing.
QString shownMessage(QWidget* window) {
    const auto* bar = ui::MessageBarManager::find(window);
    return bar && bar->isShowing() ? bar->text() : QString();
}

// Delivers the event straight to the editor instead of moving the focus, so it works without an
// active window and can be repeated on the same field.
void leaveField(ui::TextField* field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field->editor(), &out);
}

// A window holding one card, shown, as the settings page holds it.
template <typename Card>
struct Shown {
    // Must stay declared before the card: members are initialised in this order, and the card's
    // constructor receives the window's address. As the parent, the window also deletes the card.
    QWidget window;
    Card* card;
    // The window is appended as the last argument, so a card fits here if its constructor takes
    // the parent widget last.
    template <typename... Args>
    explicit Shown(Args&&... args)
        : card(new Card(std::forward<Args>(args)..., &window)) {
        // A child counts as visible only while its window is shown, so without show() the
        // isVisible() checks in the tests would fail whatever the card did.
        window.resize(600, 500);
        card->resize(560, 460);
        window.show();
    }
};

} // namespace

// Each test, and each data row, builds its own context and card, so no answers or recorded calls
// carry over from one to the next.
class TestSettingsCards : public QObject {
    Q_OBJECT

private slots:
    // With animations off, a check made right after a click sees the final state and not a frame
    // on the way to it.
    void initTestCase() { ui::Animations::setEnabled(false); }

    void emailValidity_data();
    void emailValidity();
    void timesReadAndSentAsUtc();

    void noStoredSettingsThenSwitchingOn();
    void readFailureShowsDefaultsSilently();
    void scheduleTitlesLineUpWithTheirValues();
    void eachChangeSendsTheWholeCard();
    void leavingTheAddressSendsOnlyValidOnes();
    void failedUpdateKeepsTheChoice();
    void reviewSizeAndEmail();
    void unknownFrequencyIsShownAsStored();
    void confirmationNote();

    void usageCounters();

    void avatarUpload();
    void sessionKeepingNote();
    void screenFollowsTheSignedInUser();
    void avatarRefusedBeforeUpload_data();
    void avatarRefusedBeforeUpload();

    void deletionNeedsTheAddress();
    void deletionOutcome_data();
    void deletionOutcome();

    void exportWritesTheChosenFormat_data();
    void exportWritesTheChosenFormat();
    void failedExportLeavesNoFile();

    void notesFolderStatus_data();
    void notesFolderStatus();
    void notesFolderActions();
};

void TestSettingsCards::emailValidity_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("valid");
    // Puts each permitted kind of punctuation into the part before the at sign.
    QTest::newRow("plain") << "a.b-c+d%e_f@example.org" << true;
    QTest::newRow("two letters after the last dot") << "reader@mail.example.de" << true;
    QTest::newRow("no dot after the at sign") << "reader@localhost" << false;
    QTest::newRow("one letter after the dot") << "reader@example.o" << false;
    QTest::newRow("digits after the last dot") << "reader@example.123" << false;
    QTest::newRow("blank before") << " reader@example.org" << false;
    // Catches a pattern that ends in "$", which in a regular expression also matches just before a
    // final line break.
    QTest::newRow("line break after") << "reader@example.org\n" << false;
    QTest::newRow("two at signs") << "a@b@example.org" << false;
    QTest::newRow("non-ASCII letter") << QStringLiteral("r\u00e9ader@example.org") << false;
    QTest::newRow("empty") << "" << false;
}

void TestSettingsCards::emailValidity() {
    QFETCH(QString, email);
    QFETCH(bool, valid);
    QCOMPARE(ns::isValidEmail(email), valid);
    // The field's error text and the validity test must agree: an address has no error exactly
    // when it is valid.
    QCOMPARE(ns::emailError(email).isEmpty(), valid);
}

// Run under a zone two hours east of UTC (see CMakeLists.txt).
void TestSettingsCards::timesReadAndSentAsUtc() {
    const DateTime now = DateTime::utc(2026, 12, 15, 12, 0, 0);
    // Only the time of day matters when reading: 19:00 UTC is 21:00 in a zone two hours ahead,
    // whatever the stored date.
    const NotificationConfig stored(kAddress, "DAILY", DateTime::utc(2024, 5, 1, 19, 0, 0), true);
    const TimeOfDay shown = ns::timeOfDay(stored);
    QCOMPARE(shown.hour, 21);
    QCOMPARE(shown.minute, 0);
    // The default's 21:00 is read as UTC: 23:00 here.
    const TimeOfDay byDefault = ns::timeOfDay(ns::defaultConfig(kAddress, false, now));
    // 21:00 UTC plus two hours.
    QCOMPARE(byDefault.hour, 23);
    // The way back: 22:30 local on 15 December becomes 20:30 UTC on the date of "now", written
    // without a zone suffix. Comparing the dumped text also pins the order of the keys, not just
    // their values.
    const Json body = ns::requestBody(kAddress, "WEEKLY", {22, 30}, true, {12, true}, now);
    QCOMPARE(QString::fromStdString(body.dump()),
             QStringLiteral(R"({"email":"reader@example.org","frequency":"WEEKLY",)"
                            R"("startDate":"2026-12-15T20:30:00","enabled":true,"reviewSize":12,)"
                            R"("reviewEmail":true})"));
}

void TestSettingsCards::noStoredSettingsThenSwitchingOn() {
    FakeScreenContext f;
    Shown<NotificationSettingsCard> shown(f.context(), reader());
    NotificationSettingsCard* card = shown.card;
    // The argument is the on/off state to use when the server has nothing to say: false here
    // leaves the card off, while a stored configuration overrides it, as other tests show.
    card->load(false);
    QCOMPARE(f.rest.notificationConfigs.size(), 1);
    f.rest.notificationConfigs[0].resolve(std::nullopt); // 404: nothing stored
    QTRY_VERIFY(!card->isLoading());
    QVERIFY(!card->isEnabled() && !card->emailField()->isVisible());
    // Finding nothing stored must not make the card write its defaults to the server.
    QCOMPARE(f.rest.writes.size(), 0);

    // Switching on sends the update and then reads the settings again. Until that second answer
    // the card counts as enabled but loading, and its fields stay hidden.
    QTest::mouseClick(card->enableSwitch(), Qt::LeftButton);
    QVERIFY(card->isEnabled() && card->isLoading());
    QVERIFY(!card->emailField()->isVisible());
    QCOMPARE(f.rest.callsOf("updateNotificationConfig").size(), 1);
    QVERIFY(f.rest.calls.last().body["enabled"] == true);
    QCOMPARE(f.rest.notificationConfigs.size(), 1); // the fetch waits for the update
    f.rest.writes[0].reject(serviceError());        // even a failed one
    // The second read starts once the update has been answered, whether it succeeded or not.
    // Without it the card would stay in its loading state.
    QTRY_COMPARE(f.rest.notificationConfigs.size(), 2);
    f.rest.notificationConfigs[1].resolve(std::nullopt);
    QTRY_VERIFY(!card->isLoading());
    // The server still has nothing, yet the card stays on, since the user has just chosen that.
    // The fields are filled with the defaults and the signed-in user's address.
    QVERIFY(card->emailField()->isVisible());
    QCOMPARE(card->emailField()->text(), kAddress);
    QCOMPARE(card->frequencyBox()->currentText(), QStringLiteral("Daily"));
    QCOMPARE(card->notificationTime().hour, 23); // 21:00 UTC, two hours east
    QCOMPARE(card->notificationTime().minute, 0);
}

// At the width Settings gives the card, each title of the schedule stays on one line and is read on the
// same line as its value.
void TestSettingsCards::scheduleTitlesLineUpWithTheirValues() {
    FakeScreenContext f;
    Shown<NotificationSettingsCard> shown(f.context(), reader());
    NotificationSettingsCard* card = shown.card;
    card->load(false);
    f.rest.notificationConfigs[0].resolve(NotificationConfig(QStringLiteral("me@example.org"), "DAILY",
                                                             DateTime::utc(2024, 5, 1, 19, 0, 0), true));
    QTRY_VERIFY(card->emailField()->isVisible());
    // Finds a label by its exact text, trailing blank included, so a changed title shows up as a
    // null pointer.
    const auto title = [card](const QString& text) {
        for (auto* label : card->findChildren<QLabel*>()) {
            if (label->text() == text) {
                return label;
            }
        }
        return static_cast<QLabel*>(nullptr);
    };
    // Title and value may have different parents, so their centres are converted to the card's
    // coordinates before they are compared.
    const auto middle = [card](QWidget* widget) { return widget->mapTo(card, widget->rect().center()).y(); };
    const std::pair<QString, QWidget*> rows[] = {{QStringLiteral("Frequency: "), card->frequencyBox()},
                                                 {QStringLiteral("Notification Time:"), card->timeButton()}};
    // Nothing of the drop-down (its arrow) runs under the time's title.
    QVERIFY(card->frequencyBox()->parentWidget()->geometry().right() <
            title(QStringLiteral("Notification Time:"))->geometry().left());
    for (const auto& [text, value] : rows) {
        QLabel* label = title(text);
        QVERIFY2(label, qPrintable(text));
        QTRY_VERIFY(label->isVisible());
        // The label must be at least as wide as its text on one line. The trailing blank of
        // "Frequency: " is trimmed because it needs no room.
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(text.trimmed()), qPrintable(text));
        // Label and control differ in height, so their centres may be off by up to two pixels
        // through rounding.
        QVERIFY2(
            qAbs(middle(label) - middle(value)) <= 2,
            qPrintable(
                QStringLiteral("%1 at %2, its value at %3").arg(text).arg(middle(label)).arg(middle(value))));
    }
}

void TestSettingsCards::readFailureShowsDefaultsSilently() {
    FakeScreenContext f;
    Shown<NotificationSettingsCard> shown(f.context(), reader());
    // Here the fallback is true: after a failed read the card is on and shows the user's own
    // address, as it would with nothing stored.
    shown.card->load(true);
    f.rest.notificationConfigs[0].reject(serviceError());
    QTRY_VERIFY(!shown.card->isLoading());
    QVERIFY(shown.card->isEnabled());
    QCOMPARE(shown.card->emailField()->text(), kAddress);
    // A failed read is not reported, unlike a failed update, which shows a message.
    QCOMPARE(shownMessage(&shown.window), QString());
}

void TestSettingsCards::eachChangeSendsTheWholeCard() {
    FakeScreenContext f;
    Shown<NotificationSettingsCard> shown(f.context(), reader());
    NotificationSettingsCard* card = shown.card;
    QList<QTime> picks;
    // Replaces the time dialog, which would otherwise wait for a user, and records the time the
    // card offers as the starting value.
    card->setTimePicker([&](QWidget*, const QTime& initial) -> std::optional<QTime> {
        picks << initial;
        return QTime(21, 0); // what the stored 19:00 UTC already reads as
    });
    card->load(false);
    f.rest.notificationConfigs[0].resolve(NotificationConfig(QStringLiteral("me@example.org"), "DAILY",
                                                             DateTime::utc(2024, 5, 1, 19, 0, 0), true));
    QTRY_VERIFY(card->emailField()->isVisible());
    QCOMPARE(card->timeButton()->text(), ns::shortTime({21, 0}));
    // The line above compares two results of shortTime, so it would miss an error in that
    // function. This one checks the text itself and accepts a 24-hour or a 12-hour format.
    QVERIFY(card->timeButton()->text().contains(QStringLiteral("21:00")) ||
            card->timeButton()->text().contains(QStringLiteral("9:00")));

    // The same time again sends nothing.
    QTest::mouseClick(card->timeButton(), Qt::LeftButton);
    // The picker opened at 21:00, the local reading of the stored time, and returned the same
    // value, which the card must treat as no change.
    QCOMPARE(picks, QList<QTime>{QTime(21, 0)});
    QCOMPARE(f.rest.writes.size(), 0);

    // A frequency sends all four fields, with today's date and the stored time of day.
    card->frequencyBox()->setCurrentIndex(1);
    // QComboBox emits activated() only when a user makes a choice, not on setCurrentIndex(), so
    // the test emits it by hand.
    emit card->frequencyBox()->activated(1);
    QCOMPARE(f.rest.writes.size(), 1);
    // The stored date in 2024 gives way to today's, while its 19:00 UTC is kept. The stored
    // configuration set neither review field, so 5 and false are the defaults.
    QCOMPARE(QString::fromStdString(f.rest.calls.last().body.dump()),
             QStringLiteral(R"({"email":"me@example.org","frequency":"WEEKLY",)"
                            R"("startDate":"2026-12-15T19:00:00","enabled":true,"reviewSize":5,)"
                            R"("reviewEmail":false})"));

    // A new time; then switching off keeps address, frequency and time.
    card->setTimePicker([](QWidget*, const QTime&) { return std::optional<QTime>(QTime(7, 5)); });
    QTest::mouseClick(card->timeButton(), Qt::LeftButton);
    // 7:05 local is 05:05 UTC, still on the same date.
    QVERIFY(f.rest.calls.last().body["startDate"] == "2026-12-15T05:05:00");
    QTest::mouseClick(card->enableSwitch(), Qt::LeftButton);
    QVERIFY(!card->emailField()->isVisible());
    // With summaries off the fields are hidden, but the request still carries their values.
    // Otherwise switching off would lose the chosen address, frequency and time.
    QCOMPARE(QString::fromStdString(f.rest.calls.last().body.dump()),
             QStringLiteral(R"({"email":"me@example.org","frequency":"WEEKLY",)"
                            R"("startDate":"2026-12-15T05:05:00","enabled":false,"reviewSize":5,)"
                            R"("reviewEmail":false})"));
    // The two earlier updates are still unanswered; the answer to the latest is enough for the
    // success message.
    f.rest.writes.last().resolve({});
    QTRY_COMPARE(shownMessage(&shown.window), QStringLiteral("Notification settings saved successfully."));
}

// The review's size and e-mail switch show what is stored, stay usable with summaries off, and each
// change sends the whole card with the new choice.
void TestSettingsCards::reviewSizeAndEmail() {
    FakeScreenContext f;
    Shown<NotificationSettingsCard> shown(f.context(), reader());
    NotificationSettingsCard* card = shown.card;
    card->load(false);
    // Summaries are off in this configuration, so the test shows that the review controls do not
    // depend on that switch.
    NotificationConfig stored(kAddress, "DAILY", DateTime::utc(2024, 5, 1, 19, 0, 0), false);
    // Differs from the default of 5, so the check below proves that the stored value is shown.
    stored.reviewSize = 9;
    f.rest.notificationConfigs[0].resolve(stored);
    QTRY_VERIFY(card->reviewEmailSwitch()->isVisible());
    QVERIFY(!card->emailField()->isVisible());
    QCOMPARE(card->reviewSizeBox()->currentText(), QStringLiteral("9"));
    QCOMPARE(card->reviewSizeBox()->count(), 15);
    QCOMPARE(card->reviewEmailSwitch()->accessibleName(), QStringLiteral("Review by e-mail"));
    QVERIFY(!card->reviewEmailSwitch()->isChecked());

    // The last of the 15 entries, index 14, stands for a review size of 15.
    card->reviewSizeBox()->setCurrentIndex(14);
    emit card->reviewSizeBox()->activated(14);
    QCOMPARE(f.rest.writes.size(), 1);
    QVERIFY(f.rest.calls.last().body["reviewSize"] == 15);
    QVERIFY(f.rest.calls.last().body["reviewEmail"] == false);
    // Changing a review setting must not switch the summaries on as a side effect.
    QVERIFY(f.rest.calls.last().body["enabled"] == false);
    QTest::mouseClick(card->reviewEmailSwitch(), Qt::LeftButton);
    QCOMPARE(f.rest.writes.size(), 2);
    // The second request carries the size chosen a moment ago and not the stored 9, even though
    // the first update has not been answered yet.
    QVERIFY(f.rest.calls.last().body["reviewSize"] == 15);
    QVERIFY(f.rest.calls.last().body["reviewEmail"] == true);
    QVERIFY(card->reviewEmailSwitch()->isChecked());
}

void TestSettingsCards::leavingTheAddressSendsOnlyValidOnes() {
    FakeScreenContext f;
    Shown<NotificationSettingsCard> shown(f.context(), reader());
    NotificationSettingsCard* card = shown.card;
    // Nothing is stored, but the fallback of true makes the address field visible, which the
    // typing below needs.
    card->load(true);
    f.rest.notificationConfigs[0].resolve(std::nullopt);
    QTRY_VERIFY(card->emailField()->isVisible());

    QLineEdit* editor = card->emailField()->lineEdit();
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("reader@localhost"));
    // The error appears while typing, before the field is left.
    QCOMPARE(card->emailField()->errorText(), QStringLiteral("Enter a valid email address"));
    leaveField(card->emailField());
    editor->clear();
    // Reaches the empty field through key presses. QLineEdit::clear() does not emit textEdited, so
    // it would not count as an edit by the user.
    QTest::keyClick(editor, Qt::Key_A);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(card->emailField()->errorText(), QStringLiteral("Email cannot be empty"));
    leaveField(card->emailField());
    // The field was left twice, once with an incomplete address and once empty, and neither may
    // reach the server.
    QCOMPARE(f.rest.writes.size(), 0);

    QTest::keyClicks(editor, QStringLiteral("new@example.de"));
    // A valid address removes the earlier error at once.
    QVERIFY(card->emailField()->errorText().isEmpty());
    leaveField(card->emailField());
    leaveField(card->emailField()); // every loss of focus sends, changed or not
    QCOMPARE(f.rest.writes.size(), 2);
    QVERIFY(f.rest.calls.last().body["email"] == "new@example.de");
}

void TestSettingsCards::failedUpdateKeepsTheChoice() {
    FakeScreenContext f;
    Shown<NotificationSettingsCard> shown(f.context(), reader());
    NotificationSettingsCard* card = shown.card;
    card->load(true);
    f.rest.notificationConfigs[0].resolve(std::nullopt);
    QTRY_VERIFY(card->emailField()->isVisible());
    card->frequencyBox()->setCurrentIndex(2);
    emit card->frequencyBox()->activated(2);
    // The rejected update must be reported, but the card does not go back to the previous
    // frequency: the user can try again without choosing anew.
    f.rest.writes[0].reject(serviceError());
    QTRY_COMPARE(shownMessage(&shown.window),
                 QStringLiteral("Failed to save notification settings. Please try again."));
    // Both the value to be sent and the text shown are checked, since they could drift apart.
    QCOMPARE(card->frequency(), QStringLiteral("MONTHLY"));
    QCOMPARE(card->frequencyBox()->currentText(), QStringLiteral("Monthly"));
}

void TestSettingsCards::unknownFrequencyIsShownAsStored() {
    FakeScreenContext f;
    Shown<NotificationSettingsCard> shown(f.context(), reader());
    shown.card->load(false);
    f.rest.notificationConfigs[0].resolve(
        NotificationConfig(kAddress, "HOURLY", DateTime::utc(2024, 5, 1, 19, 0, 0), true));
    QTRY_VERIFY(!shown.card->isLoading());
    // A frequency the card does not know is shown in its stored spelling instead of being replaced
    // by a known one, so that opening the page does not misreport the settings.
    QCOMPARE(shown.card->frequencyBox()->currentText(), QStringLiteral("HOURLY"));
    // Daily, Weekly and Monthly remain on offer beside the added entry.
    QCOMPARE(shown.card->frequencyBox()->count(), 4);
}

void TestSettingsCards::confirmationNote() {
    // Three states are possible: not reported, confirmed and not confirmed.
    for (const std::optional<bool> confirmed :
         {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        FakeScreenContext f;
        Shown<NotificationSettingsCard> shown(f.context(), reader());
        NotificationConfig config(kAddress, "DAILY", DateTime::utc(2024, 5, 1, 19, 0, 0), true);
        config.emailConfirmed = confirmed;
        shown.card->load(false);
        f.rest.notificationConfigs[0].resolve(config);
        QTRY_VERIFY(!shown.card->isLoading());
        // Comparing an empty optional with false gives false, so the note is expected for an
        // explicit "not confirmed" and stays hidden when the server reports nothing.
        QCOMPARE(shown.card->confirmationNote()->isVisible(), confirmed == false);
    }
    // The key is read only as a boolean.
    const NotificationConfig parsed = NotificationConfig::fromResponseJSON(Json::parse(
        R"({"email":"a@b.cd","frequency":"DAILY","startDate":"2024-05-01T19:00:00","enabled":true,"emailConfirmed":false})"));
    QCOMPARE(parsed.emailConfirmed, std::optional<bool>(false));
}

void TestSettingsCards::usageCounters() {
    FakeScreenContext f;
    Shown<UsageLimitsCard> shown(f.context());
    UsageLimitsCard* card = shown.card;
    // Before the first answer the counters show zeros.
    QCOMPARE(card->highlightsText(), QStringLiteral("0 / 0"));
    card->reload();
    f.rest.usageLimits[0].reject(serviceError());
    // The text stays the same after a failure, so there is no change to wait for; the pause gives
    // the rejection time to arrive.
    QTest::qWait(20);
    QCOMPARE(card->summariesText(), QStringLiteral("0 / 0"));
    // Two requests are now open, at index 1 and 2, because index 0 was the failed one. The newer
    // is answered first to check that an older answer arriving later is ignored.
    card->reload();
    card->reload();
    f.rest.usageLimits[2].resolve(DailyUsageLimit(12, 10, 1, 2));
    f.rest.usageLimits[1].resolve(DailyUsageLimit(3, 10, 0, 2)); // overtaken: dropped
    // The count may exceed the limit and is shown as it is, 12 of 10, without being capped.
    QTRY_COMPARE(card->highlightsText(), QStringLiteral("12 / 10"));
    // The check above may pass before the older answer is delivered. After this pause, 3 / 10
    // would be visible if that answer had been applied.
    QTest::qWait(20);
    QCOMPARE(card->highlightsText(), QStringLiteral("12 / 10"));
    QCOMPARE(card->summariesText(), QStringLiteral("1 / 2"));
}

// Signed in: a picked image shows at once and goes to the identity service as it is; an accepted upload
// keeps it, a failed one brings the avatar from before back (the last accepted picture, not none) and says
// so. An answer after the card is gone reaches nobody.
void TestSettingsCards::avatarUpload() {
    FakeScreenContext f;
    identity::User user;
    user.id = QStringLiteral("user_1");
    f.identity.signInAs(user);
    // Held by pointer so that the test can destroy the window and its card while an upload is
    // still open.
    auto shown = std::make_unique<Shown<AccountCard>>(f.context(), reader());
    AccountCard* card = shown->card;
    QCOMPARE(card->emailField()->text(), kAddress);

    // Cancelled: nothing changes.
    QTest::mouseClick(card->avatarButton(), Qt::LeftButton);
    // The dialog must have been opened with the card's own filters, even though it was then
    // cancelled.
    QCOMPARE(f.dialogs.lastFilters, AccountCard::imageFilters());
    QVERIFY(!card->avatar()->hasImage());
    QVERIFY(f.identity.uploads.isEmpty());

    QTemporaryDir dir;
    // Gives an empty path when the image cannot be saved, since QVERIFY cannot be used in a
    // function that returns a value; the caller checks both paths.
    const auto picture = [&dir](const QString& name, Qt::GlobalColor colour) {
        const QString path = dir.filePath(name);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(path) ? path : QString();
    };
    const QString first = picture(QStringLiteral("face.png"), Qt::darkCyan);
    const QString second = picture(QStringLiteral("other.png"), Qt::darkRed);
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    f.dialogs.openAnswer = first;
    QTest::mouseClick(card->avatarButton(), Qt::LeftButton);
    // The picture is visible although the upload has not been answered yet.
    QVERIFY(card->avatar()->hasImage());
    QCOMPARE(f.identity.uploads.size(), 1);
    // The file name is sent without its folder, together with the image's MIME type.
    QCOMPARE(f.identity.uploads[0].arguments,
             (QStringList{QStringLiteral("face.png"), QStringLiteral("image/png")}));
    QFile written(first);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The bytes sent equal the file's contents, so the picture is neither scaled nor encoded
    // again.
    QCOMPARE(f.identity.uploads[0].data, written.readAll());
    // An answer without an error is a success. It makes this picture the one to return to if a
    // later upload fails.
    f.identity.uploads[0].answer({});
    QCOMPARE(card->pickedImage(), first);
    QVERIFY(card->avatar()->hasImage());
    QCOMPARE(shownMessage(&shown->window), QString());

    f.dialogs.openAnswer = second;
    QTest::mouseClick(card->avatarButton(), Qt::LeftButton);
    // The new choice replaces the accepted picture while its upload is still open.
    QCOMPARE(card->pickedImage(), second);
    QCOMPARE(f.identity.uploads.size(), 2);
    f.identity.uploads[1].answer({identity::clientError("network", QStringLiteral("offline")), {}});
    // The failure brings back the first picture. Merely clearing the avatar would discard one that
    // the service has already accepted.
    QCOMPARE(card->pickedImage(), first);
    QVERIFY(card->avatar()->hasImage());
    QCOMPARE(shownMessage(&shown->window),
             QStringLiteral("Failed to update the profile picture. Please try again."));

    // The dialog still answers with the second picture, so this starts a third upload.
    QTest::mouseClick(card->avatarButton(), Qt::LeftButton);
    QCOMPARE(f.identity.uploads.size(), 3);
    shown.reset();
    // The card no longer exists, so there is nothing to compare; the test passes if the late
    // answer does not touch the destroyed card.
    f.identity.uploads[2].answer({identity::clientError("network", QStringLiteral("offline")), {}});
}

// The note that the session ends with this run follows the identity client.
void TestSettingsCards::sessionKeepingNote() {
    FakeScreenContext f;
    Shown<AccountCard> shown(f.context(), reader());
    // isHidden() tells whether the note itself was hidden and does not depend on its window being
    // visible.
    QVERIFY(shown.card->keepingNote()->isHidden());
    // The flag changes first and the signal follows, because the signal only announces a change
    // and the card has to read the new value itself.
    f.identity.keptForThisRunOnly = true;
    emit f.identity.sessionKeepingChanged();
    QVERIFY(!shown.card->keepingNote()->isHidden());
    // The test clears the flag without emitting the signal, so signing out has to be enough for
    // the card to drop the note.
    f.identity.keptForThisRunOnly = false;
    f.identity.signOut();
    QVERIFY(shown.card->keepingNote()->isHidden());
}

// The Settings tab shows the reduced page signed out and the full one signed in, switching in place; the
// same user signed in again keeps the page (and what it loaded), another user gets a new one.
void TestSettingsCards::screenFollowsTheSignedInUser() {
    FakeScreenContext f;
    SettingsScreen screen(f.context());
    QVERIFY(screen.offlinePage() && !screen.settingsPage());

    identity::User first;
    first.id = QStringLiteral("user_1");
    f.identity.signInAs(first);
    // Becomes null if the page is deleted when the user changes, where a plain pointer would be
    // left dangling.
    QPointer<SettingsPage> page = screen.settingsPage();
    QVERIFY(page && !screen.offlinePage());

    // A new session for the same user id. The very same page object must survive, which shows that
    // the page follows the user and not the session.
    f.identity.signInAs(first, QStringLiteral("sess_2"));
    QCOMPARE(screen.settingsPage(), page.data());

    identity::User second;
    second.id = QStringLiteral("user_2");
    f.identity.signInAs(second);
    // Both halves are needed: once the old page has been deleted, page.data() is null, and the
    // comparison alone would say nothing about which page is shown.
    QVERIFY(screen.settingsPage() && screen.settingsPage() != page.data());

    f.identity.signOut();
    QVERIFY(screen.offlinePage() && !screen.settingsPage());
}

void TestSettingsCards::avatarRefusedBeforeUpload_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    // One byte over the limit: 10 × 1024 × 1024 + 1 = 10485761. The content begins with the PNG
    // signature, so the size has to be the reason for refusing. LL makes the value match the
    // column's type.
    QTest::newRow("over 10 MiB") << "big.png" << QByteArray("\x89PNG\r\n\x1a\n") << (10 * 1024 * 1024 + 1LL)
                                 << "This image is larger than 10 MB. Please choose a smaller one.";
    // The name ends in .png but the content is text, so the decision has to come from the content.
    // A size of 0 leaves the file as written.
    QTest::newRow("not an image") << "notes.png" << QByteArray("just text\n") << 0LL
                                  << "Please choose a PNG, JPEG, GIF or WebP image.";
    // "BM" begins a Windows bitmap, which is an image but not of an accepted kind.
    QTest::newRow("an image of another kind") << "picture.bmp" << QByteArray("BM") + QByteArray(60, '\0')
                                              << 0LL << "Please choose a PNG, JPEG, GIF or WebP image.";
}

void TestSettingsCards::avatarRefusedBeforeUpload() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    if (size > 0) {
        // Extends the file past the few bytes written, so the test needs no 10 MiB buffer.
        QVERIFY(file.resize(size));
    }
    // Closing writes out buffered data, so the card reads the complete file.
    file.close();
    FakeScreenContext f;
    Shown<AccountCard> shown(f.context(), reader());
    f.dialogs.openAnswer = file.fileName();
    QTest::mouseClick(shown.card->avatarButton(), Qt::LeftButton);
    QCOMPARE(shownMessage(&shown.window), message);
    // A refused picture is neither remembered nor shown, not even for a moment as a preview.
    QCOMPARE(shown.card->pickedImage(), QString());
    QVERIFY(!shown.card->avatar()->hasImage());
}

void TestSettingsCards::deletionNeedsTheAddress() {
    FakeScreenContext f;
    Shown<AccountCard> shown(f.context(), reader());
    QTest::mouseClick(shown.card->deleteButton(), Qt::LeftButton);
    auto* dialog = qobject_cast<AccountDeletionDialog*>(shown.card->deletionDialog());
    QVERIFY(dialog);
    QVERIFY(dialog->content().isEmpty());
    QLineEdit* editor = dialog->confirmationField()->lineEdit();
    // The first is the right address without its last letter, which a comparison by prefix would
    // accept; the second is somebody else's.
    for (const QString& wrong : {QStringLiteral("reader@example.or"), QStringLiteral("other@example.org")}) {
        editor->clear();
        QTest::keyClicks(editor, wrong);
        QVERIFY(!dialog->deleteButton()->isEnabled());
        // The Return key must not get past the disabled button: the dialog stays open.
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
    }
    editor->clear();
    // Blanks around the address and differences in upper and lower case are forgiven.
    QTest::keyClicks(editor, QStringLiteral(" Reader@Example.org "));
    QVERIFY(dialog->deleteButton()->isEnabled());
    // The address matches at this point, so closing the dialog without confirming is what keeps
    // the account.
    dialog->reject();
    // Leaves time for a request that must not come; checking at once could miss one sent from the
    // event loop.
    QTest::qWait(20);
    QCOMPARE(f.rest.callsOf("deleteAccount").size(), 0);
}

void TestSettingsCards::deletionOutcome_data() {
    QTest::addColumn<int>("outcome"); // 0 failed, 1 identity account deleted, 2 left to the identity service
    QTest::addColumn<QString>("message");
    QTest::newRow("failed") << 0 << "Failed to delete your account: Something went wrong. Please try again.";
    QTest::newRow("everything deleted") << 1 << "Your account was deleted.";
    QTest::newRow("sign-in account kept") << 2
                                          << "Your Lumiquill data was deleted. Your sign-in account is "
                                             "managed by the identity service; delete it "
                                             "there.";
}

void TestSettingsCards::deletionOutcome() {
    QFETCH(int, outcome);
    QFETCH(QString, message);
    FakeScreenContext f;
    Shown<AccountCard> shown(f.context(), reader());
    QTest::mouseClick(shown.card->deleteButton(), Qt::LeftButton);
    auto* dialog = qobject_cast<AccountDeletionDialog*>(shown.card->deletionDialog());
    QVERIFY(dialog);
    QTest::keyClicks(dialog->confirmationField()->lineEdit(), kAddress);
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    QCOMPARE(f.rest.callsOf("deleteAccount").size(), 1);
    QVERIFY(!shown.card->deleteButton()->isEnabled()); // not twice
    if (outcome == 0) {
        f.rest.accountDeletions[0].reject(serviceError());
    } else {
        // The flag says whether the sign-in account was deleted as well. Both values are a success
        // for the app's own data and differ in the message.
        f.rest.accountDeletions[0].resolve(AccountDeletion{outcome == 1});
    }
    // After a failure the card reports the error in its own window, enables the button for another
    // try and does not announce a finished deletion.
    if (outcome == 0) {
        QTRY_COMPARE(shownMessage(&shown.window), message);
        QVERIFY(shown.card->deleteButton()->isEnabled());
        QVERIFY(f.accountDeletionsFinished.isEmpty());
        return;
    }
    // A success goes to the context and not to the card's message bar. The user id goes along, so
    // the receiver knows whose account is gone.
    QTRY_COMPARE(f.accountDeletionsFinished.size(), 1);
    QCOMPARE(f.accountDeletionsFinished[0].userId, QStringLiteral("user_1"));
    QCOMPARE(f.accountDeletionsFinished[0].message, message);
}

void TestSettingsCards::exportWritesTheChosenFormat_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("format");
    QTest::newRow("json") << "out.json"
                          << "JSON (*.json)"
                          << "json";
    // Without a suffix in the name, the chosen filter decides the format.
    QTest::newRow("markdown by its filter") << "out"
                                            << "Markdown (*.md)"
                                            << "markdown";
    // Name and filter disagree here, and the suffix of the name wins.
    QTest::newRow("markdown by its name") << "out.md"
                                          << "JSON (*.json)"
                                          << "markdown";
    QTest::newRow("csv by its filter") << "out"
                                       << "CSV (*.csv)"
                                       << "csv";
    // The suffix is recognised in upper case too.
    QTest::newRow("csv by its name") << "out.CSV"
                                     << "JSON (*.json)"
                                     << "csv";
}

void TestSettingsCards::exportWritesTheChosenFormat() {
    QFETCH(QString, fileName);
    QFETCH(QString, filter);
    QFETCH(QString, format);
    const bool markdown = format == u"markdown";
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    // Makes new files readable by everyone (0666 without 022 is 0644), so the older file starts
    // out with wider permissions than the export may have.
    const mode_t umaskBefore = ::umask(022);
    // The umask belongs to the whole process. A failing check returns from the test early, so the
    // guard restores it on that path as well.
    const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older export");
    old.close();
    FakeScreenContext f;
    Shown<AccountCard> shown(f.context(), reader());

    f.dialogs.saveAnswer.reset();
    QTest::mouseClick(shown.card->exportRow(), Qt::LeftButton);
    QCOMPARE(f.rest.callsOf("exportData").size(), 0); // cancelled
    // The date in the suggested name is the fake context's today, the same day that the
    // notification requests carry.
    QCOMPARE(f.dialogs.lastSuggestedName, QStringLiteral("lumiquill-export-2026-12-15.json"));

    f.dialogs.saveAnswer = FileDialogs::SaveChoice{path, filter};
    QTest::mouseClick(shown.card->exportRow(), Qt::LeftButton);
    QCOMPARE(f.rest.callsOf("exportData").size(), 1);
    // Markdown is made here from the JSON; CSV is the server's own.
    QCOMPARE(f.rest.callsOf("exportData")[0].arguments,
             QStringList{format == u"csv" ? QStringLiteral("csv") : QStringLiteral("json")});
    QVERIFY(shown.card->exportProgress()->isVisible());
    // The row stays disabled while an export is running, so a second one cannot be started over
    // it.
    QVERIFY(!shown.card->exportRow()->isEnabled());
    // Bytes received and bytes in total. The bar counts in KiB: 512 × 1024 bytes show as 512.
    f.rest.exportProgress[0](512 * 1024, 2048 * 1024);
    QCOMPARE(shown.card->exportProgress()->value(), 512);
    const QByteArray body =
        R"({"exportedAt":"2026-12-15T12:00:00Z","highlights":[{"id":"h1","content":"A line","createdDate":"2026-12-15T09:00:00Z","source":"Book","comment":null,"categories":[],"processed":1,"tags":["t"]}],"summaries":[],"notificationSettings":null})";
    f.rest.exports[0].resolve(body);
    QTRY_VERIFY(!shown.card->exportProgress()->isVisible());
    QVERIFY(shown.card->exportRow()->isEnabled());
    QCOMPARE(shownMessage(&shown.window), QStringLiteral("Your data was saved to %1.").arg(fileName));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray saved = written.readAll();
    if (markdown) {
        QVERIFY(saved.startsWith("# Lumiquill export"));
        // The comment is null, so the tags follow directly after the source.
        QVERIFY(saved.contains("> A line\n\n- Source: Book\n- Tags: #t\n"));
    } else {
        // JSON and CSV are saved exactly as received. The same body serves for CSV because its
        // content is not interpreted.
        QCOMPARE(saved, body);
    }
    // One file remains, under the name the user chose: no suffix is added to "out", and no
    // temporary file, hidden or not, is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    // Readable by its owner alone, although the usual umask, and the older file, let everyone read.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the bits for the file type and keeps the permissions along with the set-id
    // and sticky bits.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

void TestSettingsCards::failedExportLeavesNoFile() {
    QTemporaryDir dir;
    FakeScreenContext f;
    Shown<AccountCard> shown(f.context(), reader());
    // A failed request, and an answer cut off in the middle, write nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Markdown is chosen because it has to be converted: the second answer succeeds as a
        // request, but its JSON cannot be read.
        f.dialogs.saveAnswer =
            FileDialogs::SaveChoice{dir.filePath("out.md"), QStringLiteral("Markdown (*.md)")};
        QTest::mouseClick(shown.card->exportRow(), Qt::LeftButton);
        if (attempt == 0) {
            f.rest.exports[0].reject(serviceError());
            QTRY_VERIFY(shownMessage(&shown.window).startsWith(QStringLiteral("Failed to export your data")));
        } else {
            f.rest.exports[1].resolve(R"({"highlights":[{"id":"h1","content":)");
            QTRY_VERIFY(shownMessage(&shown.window).startsWith(QStringLiteral("Failed to export your data")));
        }
        // The row must be usable again after a failure; the second attempt depends on it.
        QTRY_VERIFY(shown.card->exportRow()->isEnabled());
        // Hidden files are listed too, so a leftover temporary file would be found.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

void TestSettingsCards::notesFolderStatus_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("lastOk"); // -1: never synced, 0: failed, 1: ok
    QTest::addColumn<QString>("folderText");
    QTest::addColumn<bool>("actionsOn");
    QTest::addColumn<QString>("statusPart");
    QTest::newRow("none chosen") << QString() << false << false << -1 << "No folder chosen" << false << "";
    // With syncing off, both actions are disabled, but the result of the last sync stays readable.
    QTest::newRow("chosen, switched off")
        << "/home/r/Notes" << false << false << 1 << "/home/r/Notes" << false << "2 notes updated.";
    QTest::newRow("never synced") << "/home/r/Notes" << true << false << -1 << "/home/r/Notes" << true
                                  << "Not synced yet.";
    // A running sync disables both actions, and its progress text takes the place of the previous
    // result.
    QTest::newRow("syncing") << "/home/r/Notes" << true << true << 1 << "/home/r/Notes" << false
                             << "Syncing…";
    QTest::newRow("last one failed") << "/home/r/Notes" << true << false << 0 << "/home/r/Notes" << true
                                     << "failed: The folder is read-only.";
}

void TestSettingsCards::notesFolderStatus() {
    QFETCH(QString, folder);
    QFETCH(bool, enabled);
    QFETCH(bool, running);
    QFETCH(int, lastOk);
    QFETCH(QString, folderText);
    QFETCH(bool, actionsOn);
    QFETCH(QString, statusPart);
    FakeScreenContext fake;
    NotesFolderCard card(fake);
    // The values follow the order of the struct's fields: folder, enabled, running, time of the
    // last sync, whether it succeeded, and its message.
    NotesFolderSync::Status status{folder, enabled, running, std::nullopt, lastOk == 1, QString()};
    if (lastOk >= 0) {
        status.lastSyncAt = DateTime::utc(2026, 12, 18, 9, 30, 0);
        status.lastMessage =
            lastOk == 1 ? QStringLiteral("2 notes updated.") : QStringLiteral("The folder is read-only.");
    }
    fake.notesFolder.show(status);
    QTRY_COMPARE(card.folderLabel()->text(), folderText);
    QCOMPARE(card.syncSwitch()->isChecked(), enabled);
    // The switch needs just a folder. It stays usable while syncing is off, as there would be no
    // way to turn it on otherwise.
    QCOMPARE(card.syncSwitch()->isEnabled(), !folder.isEmpty());
    QCOMPARE(card.syncNowButton()->isEnabled(), actionsOn);
    QCOMPARE(card.rewriteButton()->isEnabled(), actionsOn);
    QVERIFY2(card.statusLabel()->text().contains(statusPart), qPrintable(card.statusLabel()->text()));
    // While a sync is running the status does not have to show the time of the last one. 09:30 UTC
    // plus two hours is 11:30.
    if (lastOk >= 0 && !running) {
        // Shown in the user's zone (two hours east of UTC here).
        QVERIFY2(card.statusLabel()->text().contains(QStringLiteral("11:30")),
                 qPrintable(card.statusLabel()->text()));
    }
    // Screen readers are given the same status that is visible, so the two have to change
    // together.
    QCOMPARE(card.statusLabel()->accessibleName(), card.statusLabel()->text());
}

void TestSettingsCards::notesFolderActions() {
    FakeScreenContext fake;
    NotesFolderCard card(fake);
    card.show();
    // A cancelled dialog chooses nothing.
    card.chooseButton()->click();
    QVERIFY(fake.notesFolder.chosenFolders.isEmpty());
    fake.dialogs.folderAnswer = QStringLiteral("/home/r/Notes");
    card.chooseButton()->click();
    // One entry: the cancelled dialog added none, and the choice is passed on once.
    QCOMPARE(fake.notesFolder.chosenFolders, QStringList{QStringLiteral("/home/r/Notes")});
    // The card learns of the choice through the status reported back to it, so the switch follows
    // a moment later.
    QTRY_VERIFY(card.syncSwitch()->isChecked());
    card.syncNowButton()->click();
    card.rewriteButton()->click();
    // click() does nothing on a disabled button, so these counts also show that both actions were
    // enabled.
    QCOMPARE(fake.notesFolder.syncs, 1);
    QCOMPARE(fake.notesFolder.rewrites, 1);
    // From the keyboard: Space on the focused switch turns syncing off.
    card.syncSwitch()->setFocus();
    QTest::keyClick(card.syncSwitch(), Qt::Key_Space);
    // A single entry means that the switch turning on after the folder was chosen did not send a
    // request of its own. The card must tell a status update from a user's action, or the two
    // would keep triggering each other.
    QCOMPARE(fake.notesFolder.switches, QList<bool>{false});
    QTRY_VERIFY(!card.syncNowButton()->isEnabled());
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestSettingsCards)
#include "tst_settings_cards.moc"
