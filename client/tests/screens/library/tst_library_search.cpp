// The Library search's state against the fake services, without widgets: the pause after typing, which
// answer counts, paging, Esc, the empty result, failures and their retry, and an edit shown in place.
#include "fake_backend.h"
#include "screens/library/library_search.h"

#include <QSignalSpy>
#include <QTest>

using State = LibrarySearch::State;

namespace {

Highlight highlight(const QString& id, const QString& content = QStringLiteral("The quick fox")) {
    return Highlight(id, content, DateTime::utc(2026, 12, 15, 9, 0, 0), std::nullopt, std::nullopt,
                     std::nullopt, {}, true, true);
}

HighlightSearchPage page(const QStringList& ids, std::optional<QString> next = std::nullopt) {
    HighlightSearchPage result;
    for (const QString& id : ids) {
        result.hits << HighlightSearchHit{highlight(id), {QStringLiteral("The quick fox"), {{4, 5}}}};
    }
    result.nextCursor = std::move(next);
    return result;
}

QStringList idsOf(const QList<HighlightSearchHit>& hits) {
    QStringList ids;
    for (const HighlightSearchHit& hit : hits) {
        ids << hit.highlight.id.value_or(QString());
    }
    return ids;
}

RestError serviceError() {
    RestError error;
    error.kind = RestError::Kind::Status;
    error.httpStatus = 500;
    error.text = QStringLiteral("Exception: failed");
    return error;
}

} // namespace

class TestLibrarySearch : public QObject {
    Q_OBJECT

private slots:
    void init() {
        ctx_ = std::make_unique<FakeScreenContext>();
        search_ = std::make_unique<LibrarySearch>(*ctx_);
    }
    void cleanup() {
        search_.reset();
        ctx_.reset();
    }

    // A burst of typing asks once, after the pause, for what the field holds then: the first page, with
    // the page size and the user's zone.
    void typingSearchesAfterThePause() {
        search_->type(QStringLiteral("q"));
        search_->type(QStringLiteral("qu"));
        search_->type(QStringLiteral("qui"));
        QVERIFY(search_->isPausing());
        QCOMPARE(searches(), 0);
        QCOMPARE(search_->state(), State::Inactive);
        QTRY_COMPARE(searches(), 1);
        QCOMPARE(lastSearch().arguments,
                 (QStringList{"qui", "", QString::number(LibrarySearch::PageSize), "Europe/Berlin"}));
        QCOMPARE(search_->state(), State::Loading);
        QCOMPARE(search_->query(), QStringLiteral("qui"));
    }

    void queriesThatAreNoSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("  \t ");
    }

    // An empty or blank field is the day again, and asks nothing.
    void queriesThatAreNoSearch() {
        QFETCH(QString, text);
        search_->searchNow(QStringLiteral("fox"));
        search_->searchNow(text);
        QCOMPARE(search_->state(), State::Inactive);
        QCOMPARE(searches(), 1);
    }

    // Whichever answer arrives first, only the newest query's is shown: an older first page and an older
    // query's next page are both dropped.
    void onlyTheNewestQueryCounts() {
        search_->searchNow(QStringLiteral("a"));
        ctx_->rest.searchPages[0].resolve(page({"a1"}, QStringLiteral("c2")));
        search_->loadMore();
        search_->searchNow(QStringLiteral("b"));
        search_->searchNow(QStringLiteral("c"));
        ctx_->rest.searchPages[3].resolve(page({"c1"}));
        ctx_->rest.searchPages[2].resolve(page({"b1"}));
        ctx_->rest.searchPages[1].resolve(page({"a2"}));
        QCoreApplication::processEvents();
        QCOMPARE(search_->query(), QStringLiteral("c"));
        QCOMPARE(idsOf(search_->hits()), QStringList{"c1"});
        QCOMPARE(search_->state(), State::Results);
        QVERIFY(!search_->isLoadingMore());
    }

    // The list nearing its end asks for the next page with the cursor, once at a time, until the server
    // names no further page; the hits are appended.
    void pagesFollowTheCursor() {
        QSignalSpy appended(search_.get(), &LibrarySearch::appended);
        search_->searchNow(QStringLiteral("fox"));
        search_->loadMore(); // nothing to page yet
        QCOMPARE(searches(), 1);
        ctx_->rest.searchPages.last().resolve(page({"h1", "h2"}, QStringLiteral("c/2")));
        QTRY_COMPARE(search_->state(), State::Results);
        QVERIFY(search_->hasMore());

        search_->loadMore();
        search_->loadMore(); // one at a time
        QCOMPARE(searches(), 2);
        QCOMPARE(lastSearch().arguments.mid(0, 2), (QStringList{"fox", "c/2"}));
        QVERIFY(search_->isLoadingMore());
        ctx_->rest.searchPages.last().resolve(page({"h3"}));
        QTRY_COMPARE(appended.size(), 1);
        QCOMPARE(appended.first().first().toInt(), 2);
        QCOMPARE(idsOf(search_->hits()), (QStringList{"h1", "h2", "h3"}));
        QVERIFY(!search_->hasMore());
        search_->loadMore();
        QCOMPARE(searches(), 2);
    }

    // Esc drops a pending pause and a request under way: nothing more is asked or shown.
    void escapeReturnsToTheDay() {
        search_->type(QStringLiteral("fox"));
        search_->clear();
        QVERIFY(!search_->isPausing());
        QTest::qWait(LibrarySearch::DebounceMs * 2);
        QCOMPARE(searches(), 0);

        search_->searchNow(QStringLiteral("fox"));
        search_->clear();
        ctx_->rest.searchPages.last().resolve(page({"h1"}));
        QCoreApplication::processEvents();
        QCOMPARE(search_->state(), State::Inactive);
        QVERIFY(search_->hits().isEmpty());
        QCOMPARE(search_->query(), QString());
    }

    void emptyResultKeepsTheQuery() {
        search_->searchNow(QStringLiteral("tag:\"no such\""));
        ctx_->rest.searchPages.last().resolve(page({}));
        QTRY_COMPARE(search_->state(), State::Empty);
        QCOMPARE(search_->query(), QStringLiteral("tag:\"no such\""));
    }

    // A failed first page fails the search; a failed next page keeps the hits. Each reports its error,
    // and Retry asks for the very page that failed.
    void failuresReportAndRetry() {
        QSignalSpy failed(search_.get(), &LibrarySearch::failed);
        search_->searchNow(QStringLiteral("fox"));
        ctx_->rest.searchPages.last().reject(serviceError());
        QTRY_COMPARE(search_->state(), State::Failed);
        QCOMPARE(failed.size(), 1);
        search_->retry();
        QCOMPARE(search_->state(), State::Loading);
        QCOMPARE(lastSearch().arguments.mid(0, 2), (QStringList{"fox", ""}));

        ctx_->rest.searchPages.last().resolve(page({"h1"}, QStringLiteral("c2")));
        QTRY_COMPARE(search_->state(), State::Results);
        search_->loadMore();
        ctx_->rest.searchPages.last().reject(serviceError());
        QTRY_VERIFY(search_->moreFailed());
        QCOMPARE(failed.size(), 2);
        QCOMPARE(search_->state(), State::Results);
        QCOMPARE(idsOf(search_->hits()), QStringList{"h1"});
        search_->loadMore(); // scrolling again does not retry on its own
        QCOMPARE(searches(), 3);
        search_->retry();
        QCOMPARE(searches(), 4);
        QCOMPARE(lastSearch().arguments.mid(0, 2), (QStringList{"fox", "c2"}));
        QVERIFY(!search_->moreFailed());
    }

    void replaceShowsAnEdit_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<int>("marks");
        QTest::newRow("same passage keeps its marks") << "The quick fox"
                                                      << "The quick fox" << 1;
        QTest::newRow("new passage, unmarked") << "A slow dog"
                                               << "A slow dog" << 0;
    }

    void replaceShowsAnEdit() {
        QFETCH(QString, content);
        QFETCH(QString, snippet);
        QFETCH(int, marks);
        search_->searchNow(QStringLiteral("quick"));
        ctx_->rest.searchPages.last().resolve(page({"h1", "h2"}));
        QTRY_COMPARE(search_->state(), State::Results);
        Highlight changed = highlight(QStringLiteral("h2"), content);
        changed.comment = QStringLiteral("new comment");
        QCOMPARE(search_->replace(changed), 1);
        QCOMPARE(search_->replace(highlight(QStringLiteral("elsewhere"))), -1);
        const HighlightSearchHit& hit = search_->hits()[1];
        QCOMPARE(hit.highlight.comment, std::optional<QString>("new comment"));
        QCOMPARE(hit.snippet.text, snippet);
        QCOMPARE(int(hit.snippet.marks.size()), marks);
    }

    void linkQueries_data() {
        QTest::addColumn<bool>("tag");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("query");
        QTest::newRow("tag") << true << "ideas"
                             << "tag:ideas";
        QTest::newRow("tag with a blank") << true << "to read"
                                          << "tag:\"to read\"";
        QTest::newRow("source word") << false << "Walden"
                                     << "source:Walden";
        QTest::newRow("source with blanks") << false << "The Art of War"
                                            << "source:\"The Art of War\"";
        QTest::newRow("quote inside dropped") << false << "Say \"hi\" now"
                                              << "source:\"Say hi now\"";
    }

    void linkQueries() {
        QFETCH(bool, tag);
        QFETCH(QString, value);
        QFETCH(QString, query);
        QCOMPARE(tag ? LibrarySearch::tagQuery(value) : LibrarySearch::sourceQuery(value), query);
    }

private:
    int searches() const { return int(ctx_->rest.callsOf("searchHighlights").size()); }
    FakeCall lastSearch() const { return ctx_->rest.callsOf("searchHighlights").last(); }

    std::unique_ptr<FakeScreenContext> ctx_;
    std::unique_ptr<LibrarySearch> search_;
};

QTEST_MAIN(TestLibrarySearch)
#include "tst_library_search.moc"
