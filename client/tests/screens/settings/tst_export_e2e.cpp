// "Export my data" on the Settings page against lumiquill-server with a sizeable account: 2,000
// highlights over four days and 20 written summaries. The JSON file must hold exactly what the API's own
// routes answer for each record, newest first; the Markdown file every highlight, a heading per day and
// every summary.
#include "core/entities.h"
#include "fake_backend.h"
#include "identity/identity_client.h"
#include "main_window_harness.h"
#include "screens/settings/account_card.h"
#include "screens/settings/data_export.h"
#include "screens/settings/settings_page.h"
#include "screens/settings/settings_screen.h"
#include "service/notification_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/list_row.h"
#include "ui/message_bar.h"
#include "ui/navigation_stack.h"
#include "ui/radio_button.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <map>
#include <memory>

using identity::IdentityClient;

namespace {

constexpr int kTimeoutMs = 30000;
constexpr int kSettingsTab = 3;
constexpr int kHighlights = 2000;
constexpr int kDays = 4;
constexpr qint64 kSpanSeconds = qint64(kDays) * 24 * 3600;
constexpr int kSummaries = 20;

// The main window tree as the program builds it, opened on the Settings tab, its file dialogs answered
// by `dialogs`.
struct MainWindow : MainWindowHarness {
    FakeFileDialogs dialogs;

    explicit MainWindow(IdentityClient& client)
        : MainWindowHarness(client, kSettingsTab) {
        screens.setFileDialogs(&dialogs);
        show();
    }
    // The window goes before the dialogs it may still ask.
    ~MainWindow() { root.reset(); }

    SettingsPage* settingsPage() const {
        auto* screen = tabPage<SettingsScreen>(kSettingsTab);
        return screen ? screen->settingsPage() : nullptr;
    }
};

// The server's answers as JSON, straight from its routes (no client types in between, so a key the
// client renames or drops would show).
class Api {
public:
    Api(QUrl base, QString token)
        : base_(std::move(base))
        , token_(std::move(token)) {}

    QNetworkReply* send(const QByteArray& verb, const QString& path, const Json& body = Json()) {
        QNetworkRequest request(base_.resolved(QUrl(path)));
        request.setRawHeader("Authorization", "Bearer " + token_.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray bytes = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
        return network_.sendCustomRequest(request, verb, bytes);
    }

    // One call, waited for; null JSON when it did not answer with 2xx.
    Json call(const QByteArray& verb, const QString& path, const Json& body = Json()) {
        QNetworkReply* reply = send(verb, path, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
            return Json();
        return Json::parse(reply->readAll().toStdString(), nullptr, false);
    }

    // All of `bodies` posted to `path` with several requests in flight; the count that got 2xx.
    int postAll(const QString& path, const std::vector<Json>& bodies) {
        int answered = 0;
        int ok = 0;
        QEventLoop loop;
        for (const Json& body : bodies) {
            QNetworkReply* reply = send("POST", path, body);
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                ok += reply->error() == QNetworkReply::NoError ? 1 : 0;
                reply->deleteLater();
                if (++answered == int(bodies.size()))
                    loop.quit();
            });
        }
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        return ok;
    }

private:
    QNetworkAccessManager network_;
    QUrl base_;
    QString token_;
};

QString localDayOf(const Json& record) {
    const QString text = QString::fromStdString(record.at("createdDate").get<std::string>());
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    at.setTimeZone(QTimeZone::utc());
    return at.toLocalTime().date().toString(Qt::ISODate);
}

} // namespace

class TestExportEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exportToJsonAndMarkdown();

private:
    QTemporaryDir settingsDir_;
    TestServer server_;
};

void TestExportEndToEnd::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    ui::Animations::setEnabled(false);
    // The summaries are written by the scheduler, which looks every second.
    server_.setExtraArguments({QStringLiteral("--scheduler-tick-seconds"), QStringLiteral("1"),
                               QStringLiteral("--max-highlights-per-day"), QString::number(kHighlights),
                               QStringLiteral("--max-summaries-per-day"), QString::number(kSummaries)});
    LUMIQUILL_START_TEST_SERVER(server_);
    server_.useAsBackend();
}

void TestExportEndToEnd::exportToJsonAndMarkdown() {
    auto client = server_.signUpNewUser(QStringLiteral("export"), kTimeoutMs);
    QVERIFY(client);
    const QString address = client->user()->primaryEmailAddress();
    Api api(server_.baseUrl(), *client->lastActiveToken());

    // Highlights evenly over the last four days (past midnight, local and UTC, where a day counted in the
    // wrong zone shows), some with a source, a comment and tags; texts with quotes, a non-ASCII letter and
    // an emoji so that the JSON escaping has work to do.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<Json> highlights;
    for (int i = 0; i < kHighlights; ++i) {
        // Spread over the whole span, the oldest a full four days back, whatever the time of day.
        const QDateTime at = now.addSecs(-kSpanSeconds * i / (kHighlights - 1) - 1);
        Json body = {{"content", QStringLiteral("Passage %1: \"müßig\" 📚 ends here.").arg(i).toStdString()},
                     {"createdDate", at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString()}};
        if (i % 3 == 0)
            body["source"] = QStringLiteral("Book %1").arg(i % 7).toStdString();
        if (i % 5 == 0)
            body["comment"] = QStringLiteral("Comment on %1").arg(i).toStdString();
        if (i % 4 == 1)
            body["tags"] = Json::array({"work", QStringLiteral("t%1").arg(i % 9).toStdString()});
        highlights.push_back(std::move(body));
    }
    QCOMPARE(api.postAll(QStringLiteral("/api/v1/highlights"), highlights), kHighlights);

    std::vector<QString> summaryIds;
    for (int i = 0; i < kSummaries; ++i) {
        const QString day = now.toLocalTime().date().addDays(-(i % kDays)).toString(Qt::ISODate);
        const Json created =
            api.call("POST", QStringLiteral("/api/v1/summaries"),
                     {{"dateInterval", {{"startDate", day.toStdString()}, {"endDate", day.toStdString()}}},
                      {"categories", Json::array({"ALL"})},
                      {"summarizationType", "AUTO"},
                      {"timeZone", "Europe/Berlin"}});
        QVERIFY2(created.is_object(), qPrintable(QStringLiteral("summary %1").arg(i)));
        summaryIds.push_back(QString::fromStdString(created.at("id").get<std::string>()));
    }
    // Stored but off: switched on, the scheduler would add a summary of its own while the test runs.
    QVERIFY(!api.call("PUT", QStringLiteral("/api/v1/notifications/settings"),
                      notificationConfigBody(address, "WEEKLY", "2026-01-01T21:00:00", false))
                 .is_null());
    const auto allWritten = [&] {
        for (const QString& id : summaryIds) {
            const Json summary = api.call("GET", QStringLiteral("/api/v1/summaries/") + id);
            if (!summary.is_object() || summary.value("processed", 0) != 1)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allWritten(), 60000);

    MainWindow window(*client);
    QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
    QTRY_VERIFY_WITH_TIMEOUT(window.settingsPage(), kTimeoutMs);
    AccountCard* card = window.settingsPage()->accountCard();
    QTemporaryDir out;
    // The file written through the card, and the last progress reported for the download.
    std::pair<qint64, qint64> lastProgress;
    const auto exported = [&](const QString& name, const QString& filter) -> QByteArray {
        const QString path = out.filePath(name);
        window.dialogs.saveAnswer = FileDialogs::SaveChoice{path, filter};
        QTest::mouseClick(card->exportRow(), Qt::LeftButton);
        auto* job = card->findChild<DataExport*>();
        if (!job || !card->exportProgress()->isVisible())
            return {};
        lastProgress = {-2, -2};
        QObject::connect(job, &DataExport::progress, card, [&](qint64 received, qint64 total) {
            lastProgress = {received, total};
        });
        const QString expected = QStringLiteral("Your data was saved to %1.").arg(name);
        if (!QTest::qWaitFor([&] { return window.message() == expected; }, kTimeoutMs)) {
            qWarning() << "message:" << window.message();
            return {};
        }
        if (card->exportProgress()->isVisible() || !card->exportRow()->isEnabled())
            return {};
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // JSON: every record as its own route answers it, in the same order.
    const QByteArray jsonBytes = exported(QStringLiteral("account.json"), QStringLiteral("JSON (*.json)"));
    QVERIFY(!jsonBytes.isEmpty());
    // The whole body counted; its length is unknown beforehand, as the server streams it.
    QCOMPARE(lastProgress.first, qint64(jsonBytes.size()));
    QVERIFY(lastProgress.second == -1 || lastProgress.second == jsonBytes.size());
    const Json document = Json::parse(jsonBytes.toStdString(), nullptr, false);
    QVERIFY(document.is_object());
    QVERIFY(document.at("exportedAt").is_string());
    const Json& exportedHighlights = document.at("highlights");
    QCOMPARE(int(exportedHighlights.size()), kHighlights);
    std::map<QString, Json> byDay;
    for (const Json& highlight : exportedHighlights) {
        Json& day = byDay[localDayOf(highlight)];
        if (day.is_null())
            day = Json::array();
        day.push_back(highlight);
    }
    QVERIFY(int(byDay.size()) > kDays); // four days back from today touch five dates
    for (const auto& [day, records] : byDay) {
        const Json listed =
            api.call("GET", QStringLiteral("/api/v1/highlights?date=%1&tz=Europe/Berlin").arg(day));
        QVERIFY2(listed == records, qPrintable(day));
    }
    // Newest first across days too.
    for (std::size_t i = 1; i < exportedHighlights.size(); ++i)
        QVERIFY(exportedHighlights[i - 1].at("createdDate") >= exportedHighlights[i].at("createdDate"));
    const Json& exportedSummaries = document.at("summaries");
    QCOMPARE(int(exportedSummaries.size()), kSummaries);
    QStringList exportedIds;
    for (const Json& summary : exportedSummaries) {
        const QString id = QString::fromStdString(summary.at("id").get<std::string>());
        QVERIFY2(summary == api.call("GET", QStringLiteral("/api/v1/summaries/") + id), qPrintable(id));
        exportedIds.push_back(id);
    }
    const QStringList newestFirst(summaryIds.rbegin(), summaryIds.rend());
    QCOMPARE(exportedIds, newestFirst);
    const Json settings = api.call("GET", QStringLiteral("/api/v1/notifications/settings"));
    QVERIFY(settings.is_object());
    QVERIFY(document.at("notificationSettings") == settings);

    // Markdown: every highlight's text under its day's heading, and every summary.
    const QString markdown =
        QString::fromUtf8(exported(QStringLiteral("account.md"), QStringLiteral("Markdown (*.md)")));
    QVERIFY(!markdown.isEmpty());
    for (const auto& [day, records] : byDay) {
        const qsizetype heading = markdown.indexOf(QStringLiteral("\n### ") + day + u'\n');
        QVERIFY2(heading >= 0, qPrintable(day));
        const qsizetype next = markdown.indexOf(QStringLiteral("\n### "), heading + 1);
        const QString section = markdown.mid(heading, next < 0 ? -1 : next - heading);
        for (const Json& record : records) {
            const QString text = QString::fromStdString(record.at("content").get<std::string>());
            QVERIFY2(section.contains(QStringLiteral("> ") + text), qPrintable(text));
            if (const Json& comment = record.at("comment"); comment.is_string())
                QVERIFY(section.contains(QStringLiteral("- Comment: ") +
                                         QString::fromStdString(comment.get<std::string>())));
        }
    }
    const qsizetype summariesAt = markdown.indexOf(QStringLiteral("\n## Summaries\n"));
    QVERIFY(summariesAt > 0);
    for (const Json& summary : exportedSummaries) {
        const QString title = QString::fromStdString(summary.at("summaryTitle").get<std::string>());
        const QString text = QString::fromStdString(summary.at("summaryText").get<std::string>());
        QVERIFY2(markdown.indexOf(QStringLiteral("### ") + title.simplified(), summariesAt) > 0,
                 qPrintable(title));
        QVERIFY2(!text.trimmed().isEmpty() && markdown.contains(text.trimmed()), qPrintable(title));
    }
}

QTEST_MAIN(TestExportEndToEnd)
#include "tst_export_e2e.moc"
