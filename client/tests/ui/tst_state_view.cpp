// The loading / empty / error / content area that screens load into.
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/spinner.h"
#include "ui/state_view.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using ui::StateView;

namespace {

// What a person sees: which of the view's parts are on screen.
struct Seen {
    bool spinner, content, error, retry, empty;
};

// Judges by the widgets on screen and not by view.state(), so a state that is set but not drawn
// properly is noticed. A message counts as shown when a visible label carries the view's text;
// blank text never counts, or any visible blank label would match an unset message.
Seen seen(const StateView& view) {
    // isVisible() is true only when the parents are shown too, so the view must be shown before
    // seen() is called. A part that does not exist counts as not visible.
    const auto visible = [](const QWidget* w) { return w && w->isVisible(); };
    bool spinner = false;
    for (const auto* s : view.findChildren<ui::Spinner*>())
        spinner = spinner || visible(s);
    bool empty = false;
    for (const auto* label : view.findChildren<QLabel*>())
        empty = empty || (visible(label) && label->text() == view.emptyText() && !label->text().isEmpty());
    bool error = false;
    for (const auto* label : view.findChildren<QLabel*>())
        error = error || (visible(label) && label->text() == view.errorText() && !label->text().isEmpty());
    return {spinner, visible(view.content()), error, visible(view.retryButton()), empty};
}

} // namespace

// Puts the view into each state through its public calls, then compares what is on screen, how a
// retry is signalled, and who deletes the widgets handed in.
class TestStateView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    void showsOneStateAtATime_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("keepContent");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<bool>("content");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("empty");
        using S = StateView::State;
        QTest::newRow("loading") << int(S::Loading) << false << true << false << false << false;
        // With keepContent set, a reload leaves the old content in view and the spinner shows
        // along with it; without it, as in the row above, the content is hidden.
        QTest::newRow("loading over the content")
            << int(S::Loading) << true << true << true << false << false;
        QTest::newRow("empty") << int(S::Empty) << false << false << false << false << true;
        QTest::newRow("error") << int(S::Error) << false << false << false << true << false;
        // The flag matters for loading alone: an error hides the content even when keepContent is
        // set.
        QTest::newRow("error, content kept aside")
            << int(S::Error) << true << false << false << true << false;
        QTest::newRow("content") << int(S::Content) << false << false << true << false << false;
    }

    void showsOneStateAtATime() {
        QFETCH(int, state);
        QFETCH(bool, keepContent);
        QFETCH(bool, spinner);
        QFETCH(bool, content);
        QFETCH(bool, error);
        QFETCH(bool, empty);
        StateView view;
        view.resize(400, 300);
        // The label has no parent and is not deleted here, because the view takes ownership of its
        // content.
        view.setContent(new QLabel(QStringLiteral("the list")));
        view.setEmptyText(QStringLiteral("Nothing here yet."));
        view.setKeepContentWhileLoading(keepContent);
        view.show();
        switch (StateView::State(state)) {
        case StateView::State::Loading:
            view.showContent(); // a reload: the content was there before
            view.showLoading();
            break;
        case StateView::State::Empty:
            view.showEmpty();
            break;
        case StateView::State::Error:
            view.showError(QStringLiteral("Cannot reach the server."));
            break;
        case StateView::State::Content:
            view.showContent();
            break;
        }
        QCOMPARE(int(view.state()), state);
        const Seen s = seen(view);
        QCOMPARE(s.spinner, spinner);
        QCOMPARE(s.content, content);
        QCOMPARE(s.error, error);
        // The table has no column for the button: Retry must appear exactly when the error text
        // does.
        QCOMPARE(s.retry, error);
        QCOMPARE(s.empty, empty);
    }

    void retryIsAButtonAndAKey() {
        StateView view;
        view.show();
        view.showError(QStringLiteral("Failed to load highlights"));
        // The spy starts after showError(), so it counts just the mouse click and the Space key,
        // one signal each, which makes 2.
        QSignalSpy retried(&view, &StateView::retryRequested);
        QCOMPARE(view.retryButton()->text(), QStringLiteral("Retry"));
        QTest::mouseClick(view.retryButton(), Qt::LeftButton);
        view.retryButton()->setFocus();
        QTest::keyClick(view.retryButton(), Qt::Key_Space);
        QCOMPARE(retried.size(), 2);
    }

    void ownsWhatItShows() {
        StateView view;
        // A QPointer turns null when its widget is destroyed, so the deletion can be checked
        // without touching freed memory.
        QPointer<QWidget> first = new QLabel(QStringLiteral("first"));
        view.setContent(first);
        view.setContent(new QLabel(QStringLiteral("second")));
        // No event loop runs between the two setContent() calls and this check, so the old widget
        // has to be deleted at once; deleteLater() would leave the pointer set.
        QVERIFY(!first); // replaced content is deleted
        QPointer<QWidget> empty = new QLabel(QStringLiteral("No highlights today"));
        // A widget of the caller's own can stand for the empty state in place of the plain text.
        // It is on screen in that state and must go away as soon as loading starts.
        view.setEmptyView(empty);
        view.show();
        view.showEmpty();
        QVERIFY(empty->isVisible());
        view.setLoadingText(QStringLiteral("Redirecting to home page..."));
        view.showLoading();
        QVERIFY(!empty->isVisible());
        QCOMPARE(view.loadingText(), QStringLiteral("Redirecting to home page..."));
    }
};

QTEST_MAIN(TestStateView)
#include "tst_state_view.moc"
