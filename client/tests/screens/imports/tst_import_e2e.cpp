// "Import highlights…" on the real main window against lumiquill-server: a small clippings file is chosen
// in Settings, its preview counts what the server would add, "Import" stores it, the message says so and
// the highlight is in the Library on the day it was highlighted; the CSV that "Export my data" writes then
// imports back with nothing new.
#include "core/helper_date.h"
#include "fake_backend.h"
#include "identity/identity_client.h"
#include "main_window_harness.h"
#include "screens/highlights/highlight_card.h"
#include "screens/imports/highlight_import_screen.h"
#include "screens/library/highlights_list.h"
#include "screens/library/library_highlights_screen.h"
#include "screens/settings/account_card.h"
#include "screens/settings/settings_page.h"
#include "screens/settings/settings_screen.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/list_row.h"
#include "ui/state_view.h"
#include "ui/text_label.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using identity::IdentityClient;

namespace {

constexpr int kTimeoutMs = 30000;
constexpr int kLibraryTab = 1;
constexpr int kSettingsTab = 3;

// The main window tree on the Settings tab, its file dialogs answered by `dialogs`.
struct MainWindow : MainWindowHarness {
    FakeFileDialogs dialogs;

    explicit MainWindow(IdentityClient& client)
        : MainWindowHarness(client, kSettingsTab) {
        screens.setFileDialogs(&dialogs);
        show();
    }
    ~MainWindow() { root.reset(); }

    AccountCard* accountCard() const {
        auto* screen = tabPage<SettingsScreen>(kSettingsTab);
        return screen && screen->settingsPage() ? screen->settingsPage()->accountCard() : nullptr;
    }
    HighlightImportScreen* importScreen() const {
        return top() ? qobject_cast<HighlightImportScreen*>(top()->currentPage()) : nullptr;
    }
    // Chooses `path` in Settings and waits for its preview.
    HighlightImportScreen* previewOf(const QString& path) {
        dialogs.openAnswer = path;
        QTest::mouseClick(accountCard()->importRow(), Qt::LeftButton);
        HighlightImportScreen* screen = importScreen();
        if (!screen || !QTest::qWaitFor(
                           [screen] {
                               return screen->stateView() &&
                                      screen->stateView()->state() != ui::StateView::State::Loading;
                           },
                           kTimeoutMs))
            return nullptr;
        return screen;
    }
};

QStringList labelsOf(const QWidget* widget) {
    QStringList texts;
    for (const ui::TextLabel* label : widget->findChildren<ui::TextLabel*>()) {
        texts << label->text();
    }
    return texts;
}

} // namespace

class TestImportEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void clippingsIntoTheLibraryAndBackFromItsCsv();

private:
    QTemporaryDir settingsDir_;
    TestServer server_;
};

void TestImportEndToEnd::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    ui::Animations::setEnabled(false);
    LUMIQUILL_START_TEST_SERVER(server_);
    server_.useAsBackend();
}

void TestImportEndToEnd::clippingsIntoTheLibraryAndBackFromItsCsv() {
    auto client = server_.signUpNewUser(QStringLiteral("import"), kTimeoutMs);
    QVERIFY(client);
    MainWindow window(*client);
    QTRY_VERIFY_WITH_TIMEOUT(window.accountCard(), kTimeoutMs);

    HighlightImportScreen* preview = window.previewOf(QStringLiteral(LUMIQUILL_CLIPPINGS_FIXTURE));
    QVERIFY(preview);
    QCOMPARE(preview->stateView()->state(), ui::StateView::State::Content);
    const QStringList shown = labelsOf(preview->stateView()->content());
    for (const char* text : {"my_clippings.txt", "2 new highlights to add.",
                             "1 note attached to their highlights.", "Skipped: 1 bookmark."})
        QVERIFY2(shown.contains(QString::fromUtf8(text)), qPrintable(shown.join(u'\n')));
    QVERIFY(preview->importButton()->isEnabled());

    QTest::mouseClick(preview->importButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window.message(), QStringLiteral("Imported 2 highlights."), kTimeoutMs);
    QTRY_COMPARE(window.top()->count(), 1);

    // In the Library on the evening it was highlighted (the test runs in Berlin, the file's local time).
    tabController().setIndex(kLibraryTab);
    auto* library = window.tabPage<LibraryHighlightsScreen>(kLibraryTab);
    QVERIFY(library);
    library->list()->selectDay(QDate(2020, 5, 3));
    QTRY_COMPARE_WITH_TIMEOUT(library->list()->cards().size(), 1, kTimeoutMs);
    const Highlight& imported = library->list()->cards()[0]->highlight();
    QCOMPARE(imported.content, QStringLiteral("A harbour light is a promise kept to strangers."));
    QCOMPARE(imported.comment, std::optional<QString>(QStringLiteral("Read this again before the trip.")));
    QCOMPARE(formatDateTime(imported.createdDate.toLocal()), QStringLiteral("2020-05-03 21:40"));

    // The CSV export, chosen by its filter, imports back with nothing new.
    tabController().setIndex(kSettingsTab);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("highlights"));
    window.dialogs.saveAnswer = FileDialogs::SaveChoice{csv, QStringLiteral("CSV (*.csv)")};
    QTest::mouseClick(window.accountCard()->exportRow(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window.message(), QStringLiteral("Your data was saved to highlights."),
                              kTimeoutMs);
    HighlightImportScreen* again = window.previewOf(csv);
    QVERIFY(again);
    QCOMPARE(again->stateView()->state(), ui::StateView::State::Content);
    const QStringList counts = labelsOf(again->stateView()->content());
    QVERIFY2(counts.contains(QStringLiteral("Nothing new to add.")), qPrintable(counts.join(u'\n')));
    QVERIFY2(counts.contains(QStringLiteral("2 highlights already in your library.")),
             qPrintable(counts.join(u'\n')));
    QVERIFY(!again->importButton()->isEnabled());
}

QTEST_MAIN(TestImportEndToEnd)
#include "tst_import_e2e.moc"
