// The notes folder's sync end to end, against the real lumiquill-server on SQLite on loopback (release
// build): 10,000 highlights over 500 sources brought in by one CSV import, then
//  - the first sync into an empty folder (the change feed read page by page, every note written);
//  - after one new capture, a sync, which should write that one source's note;
//  - a sync with nothing new, which writes nothing;
// each with its time and the files it wrote; the last two are repeated and their medians printed. The time
// is the whole NotesSync, from start() to its outcome, requests and disk included.
// Goals: the first sync within 5 s; after one capture, one file written within 200 ms.
// Usage: bench_notes_sync_server [runs]   (capture-then-sync rounds, 5 by default)
#include "app/identity_tokens.h"
#include "await_pending.h"
#include "bench_common.h"
#include "core/clock.h"
#include "identity/identity_client.h"
#include "notes/notes_folder.h"
#include "notes/notes_sync.h"
#include "service/account_rest_service.h"
#include "service/backend.h"
#include "service/highlight_rest_service.h"
#include "service/notification_rest_service.h"
#include "service/summary_rest_service.h"
#include "service/support_rest_service.h"
#include "service/usage_limits_rest_service.h"
#include "test_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <vector>

using lumiquill::notes::NotesFolder;
using lumiquill::notes::NotesSync;
using lumiquill::notes::SyncOutcome;
using lumiquill::notes::SyncScope;

namespace {

constexpr int kHighlights = 10'000;
constexpr int kSources = 500;

// A CSV as highlight services export it: every passage different (so none is a duplicate), 20 per
// source, about one in five with a note; no field holds a comma or a quote, so none needs quoting.
QByteArray libraryCsv() {
    static const QStringList phrases = {QStringLiteral("the margin keeps what the page forgets"),
                                        QStringLiteral("a small habit repeated becomes a character"),
                                        QStringLiteral("attention is the rarest form of generosity"),
                                        QStringLiteral("every map leaves out most of the territory"),
                                        QStringLiteral("slow reading is a kind of listening")};
    QByteArray csv = "Highlight,Title,Author,Note,Location,Date\n";
    const QDateTime first(QDate(2023, 1, 1), QTime(8, 0), QTimeZone::utc());
    for (int i = 0; i < kHighlights; ++i) {
        const int source = i % kSources;
        const QString passage = QStringLiteral("Passage %1 of book %2: %3; %4.")
                                    .arg(i)
                                    .arg(source)
                                    .arg(phrases[i % phrases.size()], phrases[(i / 7) % phrases.size()]);
        const QString note = i % 5 == 0 ? QStringLiteral("Reread this: note %1").arg(i) : QString();
        csv += QStringLiteral("%1,Book %2 Volume %3,Author %4,%5,%6,%7\n")
                   .arg(passage)
                   .arg(source)
                   .arg(source % 7 + 1)
                   .arg(source % 97)
                   .arg(note)
                   .arg(100 + i / kSources * 25)
                   .arg(first.addSecs(qint64(i) * 600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                   .toUtf8();
    }
    return csv;
}

struct SyncRun {
    double ms = -1;
    int files = 0;
    bool ok = false;
    QString message;
};

// One sync of `folder`, timed from start() to its outcome. Its own event loop, not QTest::qWaitFor, whose
// pauses between rounds would be counted in the time.
SyncRun timedSync(NotesSync& sync, const QString& folder, const QString& accountId) {
    SyncRun run;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    sync.start(folder, accountId, SyncScope::Changes, [&](const SyncOutcome& outcome) {
        run = {ms(clock), outcome.filesWritten, outcome.ok, outcome.message};
        loop.quit();
    });
    loop.exec();
    return run;
}

bool failed(const SyncRun& run) {
    if (!run.ok) {
        std::fprintf(stderr, "the sync failed: %s\n", qPrintable(run.message));
    }
    return !run.ok;
}

void reportMedian(const char* what, const std::vector<SyncRun>& runs) {
    std::vector<double> times;
    std::vector<int> files;
    for (const SyncRun& run : runs) {
        times.push_back(run.ms);
        files.push_back(run.files);
    }
    std::printf("%-40s median %6.1f ms (min %.1f, max %.1f, %d runs), files written %d to %d\n", what,
                median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), int(runs.size()),
                *std::min_element(files.begin(), files.end()), *std::max_element(files.begin(), files.end()));
}

// A new passage of a book the folder already holds (the importer names a source "Title — Author").
Json capture(int round) {
    return insertHighlightBody(Highlight(std::nullopt, QStringLiteral("A new capture, round %1.").arg(round),
                                         DateTime::now(), QStringLiteral("Book 42 Volume 1 — Author 42"),
                                         std::nullopt, std::nullopt, {QStringLiteral("bench")}, false,
                                         false));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    TestServer server;
    const std::unique_ptr<identity::IdentityClient> signedUp = startServerAndSignUp(server);
    if (!signedUp || !signedUp->user()) {
        return 1;
    }
    const QString accountId = signedUp->user()->id;
    HighlightRestClient highlights;
    SummaryRestClient summaries;
    NotificationRestClient notifications;
    UsageLimitsRestClient usageLimits;
    SupportRestClient support;
    AccountRestClient account;
    const IdentityTokens tokens(*signedUp);
    Backend backend({highlights, summaries, notifications, usageLimits, support, account}, tokens);

    const auto imported =
        awaitPending(backend.importHighlights({libraryCsv(), false, QStringLiteral("UTC")}), 600'000);
    if (!imported.ok() || imported.value->added != kHighlights) {
        std::fprintf(stderr, "the import did not add %d highlights: %s\n", kHighlights,
                     imported.ok() ? qPrintable(imported.value->toString())
                                   : qPrintable(imported.errorText()));
        return 1;
    }
    std::printf("%d highlights over %d sources imported\n", kHighlights, kSources);

    QTemporaryDir folder;
    const SystemClock systemClock;
    NotesSync sync(backend, systemClock);
    const SyncRun first = timedSync(sync, folder.path(), accountId);
    if (failed(first)) {
        return 1;
    }
    std::printf("first sync into an empty folder: %.2f s, %d files written\n", first.ms / 1000, first.files);
    std::printf("state file after the first sync: %lld bytes\n",
                qlonglong(QFileInfo(folder.filePath(NotesFolder::StateFileName)).size()));

    std::vector<SyncRun> afterCapture;
    std::vector<SyncRun> unchanged;
    for (int round = 0; round < rounds; ++round) {
        const auto posted = awaitPending(backend.insertHighlight(capture(round)));
        if (!posted.ok()) {
            std::fprintf(stderr, "the capture failed: %s\n", qPrintable(posted.errorText()));
            return 1;
        }
        afterCapture.push_back(timedSync(sync, folder.path(), accountId));
        unchanged.push_back(timedSync(sync, folder.path(), accountId));
        if (failed(afterCapture.back()) || failed(unchanged.back())) {
            return 1;
        }
        std::printf(
            "round %d: after one new capture %.1f ms, %d files written; nothing new %.1f ms, %d files "
            "written\n",
            round + 1, afterCapture.back().ms, afterCapture.back().files, unchanged.back().ms,
            unchanged.back().files);
    }
    reportMedian("sync after one new capture", afterCapture);
    reportMedian("sync with nothing new", unchanged);
    return 0;
}
