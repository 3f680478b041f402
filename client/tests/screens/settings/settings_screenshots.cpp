// Writes pictures of the Settings tab (signed in and signed out), the preview of importing a small
// clippings file and the message after it, a support form showing its errors, the account deletion dialog
// the notes folder after its first sync and the privacy policy at 1280x800 for the documentation, against a
// real lumiquill-server with a fresh account. Run on a real X display with LUMIQUILL_SERVER set:
//   settings_screenshots <output folder>
#include "app/rest_services.h"
#include "await_pending.h"
#include "fake_backend.h"
#include "identity/identity_client.h"
#include "main_window_harness.h"
#include "platform/memory_secure_store.h"
#include "screens/imports/highlight_import_screen.h"
#include "screens/library/highlights_list.h"
#include "screens/library/library_highlights_screen.h"
#include "screens/settings/account_card.h"
#include "screens/settings/app_info_card.h"
#include "screens/settings/notes_folder_card.h"
#include "screens/settings/notification_settings_card.h"
#include "screens/settings/settings_screen.h"
#include "screens/support/support_screens.h"
#include "service/notification_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/list_row.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using identity::IdentityClient;

namespace {

// Positions in the tab bar, counted from 0. They go to both tabPage() and
// tabController().setIndex(), so they must follow the order of the tabs.
constexpr int kLibraryTab = 1;
constexpr int kSettingsTab = 3;

bool save(QWidget& window, const QString& path) {
    QTest::qWait(600); // let the window map, load and paint
    QCoreApplication::processEvents();
    // Window id 0 means the whole screen, from which the window's rectangle is cut. Dialogs in
    // windows of their own are captured that way, but so is anything else lying over the
    // rectangle.
    const QPixmap shot =
        window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height());
    const bool ok = shot.save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// One main window tree on the Settings tab, for the given identity client, its file dialogs answered by
// `dialogs`.
struct Window : MainWindowHarness {
    FakeFileDialogs dialogs;

    explicit Window(IdentityClient& client)
        : MainWindowHarness(client, kSettingsTab) {
        // The base class is built before `dialogs`, so the fake dialogs can be handed over only
        // here in the body, when both exist.
        screens.setFileDialogs(&dialogs);
        root->setGeometry(0, 0, 1280, 800);
        root->show();
    }
    // Members are destroyed before the base class. Without this reset the widget tree, owned by
    // the base, would outlive `dialogs` while still holding a pointer to it.
    ~Window() { root.reset(); }
    SettingsScreen* settings() const { return tabPage<SettingsScreen>(kSettingsTab); }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyTheme(app);
    ui::Animations::setEnabled(false);
    // Test mode and the temporary settings folder keep the run away from the user's own files.
    // setPath() affects only QSettings objects created later, so it has to come before the clients
    // and windows.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    // Without an argument the pictures go to the current folder. The folder is not created here;
    // if it is missing, each save() reports that it could not write.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    TestServer server;
    // start() returns a description of the problem; an empty string means the server is running.
    if (const QString problem = server.start(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    server.useAsBackend();
    // Steps are written as `step && ok`, with `ok` last, so a step still runs after an earlier one
    // has failed and the remaining pictures are attempted, while a single failure keeps the result
    // false.
    bool ok = true;

    {
        // The enclosing block ends the signed-out window and then its client, in that order,
        // before the signed-in pair is created.
        auto signedOut =
            std::make_unique<IdentityClient>(server.publishableKey(), std::make_shared<MemorySecureStore>());
        signedOut->start();
        ok = QTest::qWaitFor([&] { return signedOut->isReady(); }, 30000) && ok;
        Window window(*signedOut);
        ok = QTest::qWaitForWindowExposed(window.root.get()) && ok;
        // The page appears only after the identity state has been handled, so both pointers are
        // checked anew on each poll.
        ok = QTest::qWaitFor([&] { return window.settings() && window.settings()->offlinePage(); }, 30000) &&
             ok;
        ok = save(*window.root, out.filePath(QStringLiteral("settings_offline.png"))) && ok;

        QTest::mouseClick(window.settings()->offlinePage()->appInfoCard()->rows()[0], Qt::LeftButton);
        QTest::qWait(400);
        ok = save(*window.root, out.filePath(QStringLiteral("privacy_policy.png"))) && ok;
    }

    const std::unique_ptr<IdentityClient> client = server.signUpNewUser(QStringLiteral("reader"));
    if (!client) {
        std::fprintf(stderr, "sign-up failed\n");
        return 1;
    }
    const QString address = client->user()->primaryEmailAddress();
    // Stored before the signed-in window is built, so that the notification card loads these
    // values from the server and the picture shows a filled-in card.
    ok = awaitPending(notificationRestService().updateNotificationConfig(
                          *client->lastActiveToken(),
                          notificationConfigBody(address, QStringLiteral("DAILY"),
                                                 QStringLiteral("2026-01-01T20:00:00"), true)))
             .ok() &&
         ok;

    Window window(*client);
    ok = QTest::qWaitForWindowExposed(window.root.get()) && ok;
    // The page exists before its notification card has its data; without the last condition the
    // picture could show the card still loading.
    ok = QTest::qWaitFor(
             [&] {
                 return window.settings() && window.settings()->settingsPage() &&
                        !window.settings()->settingsPage()->notificationCard()->isLoading();
             },
             30000) &&
         ok;
    ok = save(*window.root, out.filePath(QStringLiteral("settings.png"))) && ok;

    // The fake dialog answers at once with this path, so it must be set before the click that asks
    // for a file.
    window.dialogs.openAnswer = QStringLiteral(LUMIQUILL_CLIPPINGS_FIXTURE);
    QTest::mouseClick(window.settings()->settingsPage()->accountCard()->importRow(), Qt::LeftButton);
    auto* preview = qobject_cast<HighlightImportScreen*>(window.top()->currentPage());
    // If another page is on top, the cast gives null and the step counts as failed without
    // touching `preview`.
    ok = preview &&
         QTest::qWaitFor([&] { return preview->stateView()->state() == ui::StateView::State::Content; },
                         30000) &&
         ok;
    ok = save(*window.root, out.filePath(QStringLiteral("import_preview.png"))) && ok;
    if (preview) {
        QTest::mouseClick(preview->importButton(), Qt::LeftButton);
    }
    // One page left means the preview has closed, and the text means the result message is up.
    // `preview` must not be used from here on.
    ok = QTest::qWaitFor([&] { return window.top()->count() == 1 && !window.message().isEmpty(); }, 30000) &&
         ok;
    // The message over the Library on the day the first passage was highlighted.
    tabController().setIndex(kLibraryTab);
    if (auto* library = window.tabPage<LibraryHighlightsScreen>(kLibraryTab)) {
        library->list()->selectDay(QDate(2020, 5, 3));
        // Choosing the day starts a load, so the picture has to wait until the list has its first
        // cards.
        ok = QTest::qWaitFor([&] { return !library->list()->cards().isEmpty(); }, 30000) && ok;
    }
    ok = save(*window.root, out.filePath(QStringLiteral("import_result.png"))) && ok;
    // The steps below click widgets on the Settings page, so that tab has to be in front again.
    tabController().setIndex(kSettingsTab);

    // The notes folder, chosen and synced with the imported highlights, scrolled into view.
    QTemporaryDir notes;
    // Like the clippings path, the answer has to be in place before the button asks for a folder.
    window.dialogs.folderAnswer = notes.path();
    NotesFolderCard* notesCard = window.settings()->settingsPage()->notesFolderCard();
    QTest::mouseClick(notesCard->chooseButton(), Qt::LeftButton);
    // Only the start of the text is compared, so whatever follows "Last sync" may vary from run to
    // run.
    ok = QTest::qWaitFor(
             [&] { return notesCard->statusLabel()->text().startsWith(QStringLiteral("Last sync")); },
             30000) &&
         ok;
    // Climbs from the card to the nearest enclosing scroll area and stops there;
    // ensureWidgetVisible() needs a widget that lies inside that area.
    for (QWidget* up = notesCard->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(notesCard);
            break;
        }
    }
    ok = save(*window.root, out.filePath(QStringLiteral("settings_notes_folder.png"))) && ok;

    QTest::mouseClick(window.settings()->settingsPage()->accountCard()->deleteButton(), Qt::LeftButton);
    QTest::qWait(400);
    ok = save(*window.root, out.filePath(QStringLiteral("delete_account_dialog.png"))) && ok;
    // The dialog is closed without confirming, so the account still exists for the support form
    // below. The wait afterwards lets the close take effect before the next click.
    if (QWidget* dialog = window.settings()->settingsPage()->accountCard()->deletionDialog()) {
        dialog->close();
    }
    QTest::qWait(200);

    QTest::mouseClick(window.settings()->settingsPage()->appInfoCard()->rows()[2], Qt::LeftButton);
    auto* report = qobject_cast<SupportScreen*>(window.top()->currentPage());
    ok = report && QTest::qWaitFor([&] { return report->form() != nullptr; }, 30000) && ok;
    if (report) {
        // Nothing has been typed into the form, so submitting it brings up the error messages the
        // picture is meant to show.
        QTest::mouseClick(report->submitButton(), Qt::LeftButton);
    }
    ok = save(*window.root, out.filePath(QStringLiteral("report_bug_errors.png"))) && ok;
    // The exit code is 0 only if all waits and pictures succeeded, so a script can tell an
    // incomplete set from a full one.
    return ok ? 0 : 1;
}
