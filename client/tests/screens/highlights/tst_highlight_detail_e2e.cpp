// The highlight detail screen on a shown window against lumiquill-server: a highlight saved by a user
// signed up through the identity stand-in comes back rendered, and an id the server does not hold ends
// in the failure text.
#include "await_pending.h"
#include "core/environment.h"
#include "core/helper_date.h"
#include "identity/identity_client.h"
#include "platform/memory_secure_store.h"
#include "screen_test_context.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "service/backend.h"
#include "service/highlight_rest_service.h"
#include "test_server.h"
#include "ui/animation.h"
#include "ui/app_bar.h"
#include "ui/icon_button.h"
#include "ui/markdown_view.h"
#include "ui/navigation.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QUuid>
#include <memory>

using identity::IdentityClient;

namespace {

constexpr int kTimeoutMs = 30000; // Argon2id hashing is slow under sanitizers

// The main window's shape: a top-level stack over a first page, from which screens open over the window.
struct Window {
    ui::NavigationStack stack;
    QWidget* first = new QWidget;

    Window() {
        stack.push(first, ui::NavigationStack::Transition::None);
        stack.resize(1280, 800);
        stack.show();
    }
};

} // namespace

class TestHighlightDetailEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void savedMarkdownIsRendered();
    void unknownIdFails();

private:
    // Opens the detail of `id` over the window and waits until it has loaded or failed.
    HighlightDetailView* openDetail(Window& window, const QString& id);

    TestServer m_server;
    std::unique_ptr<IdentityClient> m_client;
    std::unique_ptr<ScreenTestContext> m_context;
};

void TestHighlightDetailEndToEnd::initTestCase() {
    ui::applyTheme(*qApp);
    ui::Animations::setEnabled(false);
    LUMIQUILL_START_TEST_SERVER(m_server);
    m_server.useAsBackend();
    m_client = m_server.signUpNewUser(QStringLiteral("detail"), kTimeoutMs);
    QVERIFY(m_client);
    m_context = std::make_unique<ScreenTestContext>(*m_client);
}

void TestHighlightDetailEndToEnd::cleanupTestCase() {
    m_context.reset();
    m_client.reset();
}

HighlightDetailView* TestHighlightDetailEndToEnd::openDetail(Window& window, const QString& id) {
    auto* screen = new HighlightDetailScreen(*m_context, id);
    if (!navigation::openOverWindow(window.first, screen))
        return nullptr;
    HighlightDetailView* view = nullptr;
    const bool settled = QTest::qWaitFor(
        [&] {
            view = screen->findChild<HighlightDetailView*>();
            return view && view->stateView()->state() != ui::StateView::State::Loading;
        },
        kTimeoutMs);
    return settled ? view : nullptr;
}

void TestHighlightDetailEndToEnd::savedMarkdownIsRendered() {
    Backend& backend = m_context->context().backend;
    const QString content = QStringLiteral("# Reading notes\n\n- first point\n- second point\n");
    const DateTime now = DateTime::now();
    QCOMPARE(awaitPending(backend.insertHighlight(
                              insertHighlightBody(Highlight(std::nullopt, content, now.toUtc(), std::nullopt,
                                                            std::nullopt, std::nullopt, {}, false, false))),
                          kTimeoutMs)
                 .errorText(),
             QString());
    const std::optional<QList<Highlight>> today =
        awaitPending(backend.fetchHighlights(dateUTCToCalendarString(now)), kTimeoutMs).value;
    QVERIFY(today && today->size() == 1 && today->first().id);
    const QString id = *today->first().id;

    Window window;
    HighlightDetailView* view = openDetail(window, id);
    QVERIFY(view);
    QCOMPARE(view->stateView()->state(), ui::StateView::State::Content);
    QVERIFY(view->isVisible());

    // Rendered, not shown as marks: a heading block and a list.
    const QTextDocument* document = view->contentView()->document();
    const QTextBlock first = document->begin();
    QCOMPARE(first.blockFormat().headingLevel(), 1);
    QCOMPARE(first.text(), QStringLiteral("Reading notes"));
    QTextList* list = first.next().textList();
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1).text(), QStringLiteral("second point"));
    QVERIFY(!document->toPlainText().contains(QLatin1Char('#')));
    QCOMPARE(view->commentLabel()->text(), QStringLiteral("No comment"));
    QCOMPARE(view->sourceLabel()->text(), QStringLiteral("No source provided"));
    QVERIFY(view->commentLabel()->isVisible() && view->sourceLabel()->isVisible());

    // The content takes the height the fields leave; the fields stay inside the window.
    const QRect dateInWindow(view->dateLabel()->mapTo(&window.stack, QPoint()), view->dateLabel()->size());
    QVERIFY(window.stack.rect().contains(dateInWindow));
    QVERIFY(view->contentView()->height() > view->dateLabel()->height() * 4);

    // The back arrow closes the screen.
    auto* bar = window.stack.currentPage()->findChild<ui::AppBar*>();
    QVERIFY(bar);
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    QTRY_COMPARE(window.stack.count(), 1);
}

void TestHighlightDetailEndToEnd::unknownIdFails() {
    Window window;
    HighlightDetailView* view = openDetail(window, QUuid::createUuid().toString(QUuid::WithoutBraces));
    QVERIFY(view);
    QCOMPARE(view->stateView()->state(), ui::StateView::State::Error);
    QCOMPARE(view->stateView()->errorText(), QStringLiteral("Failed to load highlight."));
    QVERIFY(!view->highlight());
}

QTEST_MAIN(TestHighlightDetailEndToEnd)
#include "tst_highlight_detail_e2e.moc"
