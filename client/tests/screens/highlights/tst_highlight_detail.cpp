// The highlight detail's body against the fake services: what each sequence of answers leaves on screen,
// how a loaded highlight is laid out, and its edit through the capture form.
#include "fake_backend.h"
#include "screens/capture/capture_highlight_screen.h"
#include "screens/highlights/highlight_detail_screen.h"
#include "screens/session/sign_in_paywall.h"
#include "ui/animation.h"
#include "ui/app_bar.h"
#include "ui/button.h"
#include "ui/chip.h"
#include "ui/icon_button.h"
#include "ui/markdown_view.h"
#include "ui/message_bar.h"
#include "ui/navigation_stack.h"
#include "ui/state_view.h"
#include "ui/text_field.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <ctime>

// Drives the detail body through fake services whose requests stay pending until a test answers
// them, so each order of answers can be played out exactly. Building a `HighlightDetailView` sends
// the first request, and the tests answer requests by their index in `fake.rest.highlights`, then
// read the view's state, labels and chips. The edit test goes a level up: it puts a
// `HighlightDetailScreen` on a navigation stack, opens the capture form over it and follows one
// save to its answer or refusal. Rows hand optionals and the view's state through `QFETCH`, which
// needs the metatypes declared here.
Q_DECLARE_METATYPE(std::optional<QStringList>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ui::StateView::State)

namespace {

// The id that each request is checked against; the fake answers carry it too, so an answer matches
// the highlight that was asked for.
const QString kId = QStringLiteral("hl-42");
// Stored in UTC and shown in Auckland time: in December that is UTC+13, so 09:05 must appear as
// 22:05 on the same day.
const DateTime kCreated = DateTime::utc(2026, 12, 15, 9, 5, 0);

// Takes the fields in the order the tests vary them, which is not the constructor's: category and
// tags come first here but last there, and source comes before comment there. Passing arguments
// straight through in this order would swap comment and source without a compile error, since both
// have the same type.
Highlight highlightWith(QString content, std::optional<QStringList> category = QStringList{},
                        QStringList tags = {}, std::optional<QString> comment = {},
                        std::optional<QString> source = {}) {
    return Highlight(kId, std::move(content), kCreated, std::move(source), std::move(comment),
                     std::move(category), std::move(tags), true, true);
}

// Keeps the order of the list it is given, so comparing the result also checks the order of the
// chips.
QStringList textsOf(const QList<ui::Chip*>& chips) {
    QStringList texts;
    for (const ui::Chip* chip : chips) {
        texts << chip->text();
    }
    return texts;
}

// Finds the section headings by their Title role, so the value labels, which are text labels too,
// stay out as long as they have another role. The result follows the order of the widget tree, not
// positions on screen.
QStringList headingsOf(const QWidget& view) {
    QStringList headings;
    for (const ui::TextLabel* label : view.findChildren<ui::TextLabel*>()) {
        if (label->role() == ui::TextRole::Title) {
            headings << label->text();
        }
    }
    return headings;
}

} // namespace

// Each test builds its own fake context, so no request or answer leaks from one to the next. Only
// the time zone, theme and animation switch set in `initTestCase` are shared by the whole process.
class TestHighlightDetail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Far from UTC, so that the creation time is seen to be shown on the user's clock.
        qputenv("TZ", "Pacific/Auckland");
        // Makes the C library read the changed TZ; without it, conversions could go on using the
        // zone the process started with.
        tzset();
        ui::applyTheme(*qApp);
        ui::Animations::setEnabled(false);
    }

    // Steps: "reload" (the identity client's state changes), "retry" (the error's button), "resolve N X"
    // (the N-th request answers a highlight whose content is X), "reject N".
    void loadStates_data() {
        using State = ui::StateView::State;
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("shown"); // the content on screen, if any
        QTest::addColumn<int>("requests");
        QTest::newRow("loading") << QStringList{} << State::Loading << QString() << 1;
        QTest::newRow("failed first load") << QStringList{"reject 0"} << State::Error << QString() << 1;
        QTest::newRow("loaded") << QStringList{"resolve 0 A"} << State::Content << "A" << 1;
        QTest::newRow("reload keeps the highlight meanwhile")
            << QStringList{"resolve 0 A", "reload"} << State::Content << "A" << 2;
        QTest::newRow("reload replaces it")
            << QStringList{"resolve 0 A", "reload", "resolve 1 B"} << State::Content << "B" << 2;
        // A failed reload leaves both the state and the content alone; the error state is for a
        // view that has nothing to show yet.
        QTest::newRow("failed reload keeps it")
            << QStringList{"resolve 0 A", "reload", "reject 1"} << State::Content << "A" << 2;
        // The reload comes before any answer, so requests 0 and 1 are both open. Request 1 answers
        // B first, and the late A from request 0 must not replace it.
        QTest::newRow("older answer after newer ignored")
            << QStringList{"reload", "resolve 1 B", "resolve 0 A"} << State::Content << "B" << 2;
        // Request 0 fails while request 1 is still open, so the view must keep loading instead of
        // showing an error that the newer answer may make wrong.
        QTest::newRow("older failure while newer runs ignored")
            << QStringList{"reload", "reject 0"} << State::Loading << QString() << 2;
        QTest::newRow("retry after failure")
            << QStringList{"reject 0", "retry"} << State::Loading << QString() << 2;
        QTest::newRow("retry then loaded")
            << QStringList{"reject 0", "retry", "resolve 1 A"} << State::Content << "A" << 2;
    }

    // Plays the row's steps in order, then checks the end state. Nothing here waits, so the view
    // has to react while the step itself runs.
    void loadStates() {
        QFETCH(QStringList, steps);
        QFETCH(ui::StateView::State, state);
        QFETCH(QString, shown);
        QFETCH(int, requests);
        FakeScreenContext fake;
        HighlightDetailView view(fake, kId);
        for (const QString& step : steps) {
            // "resolve 0 A" becomes the words resolve, 0 and A. Since only the third word is used
            // as content, a row's content can't hold a space.
            const QStringList words = step.split(QLatin1Char(' '));
            if (words[0] == QLatin1String("reload")) {
                emit fake.context().identity.changed();
            } else if (words[0] == QLatin1String("retry")) {
                view.stateView()->retryButton()->click();
            } else if (words[0] == QLatin1String("resolve")) {
                // Requests are numbered in the order they were sent: the constructor's is 0 and a
                // later reload or retry adds the next. A step may only name a request that an
                // earlier step has already caused, or the index is out of range.
                fake.rest.highlights[words[1].toInt()].resolve(highlightWith(words[2]));
            } else {
                fake.rest.highlights[words[1].toInt()].reject(RestError{});
            }
        }

        QCOMPARE(view.stateView()->state(), state);
        if (state == ui::StateView::State::Error) {
            QCOMPARE(view.stateView()->errorText(), QStringLiteral("Failed to load highlight."));
        }
        // With nothing loaded there is no highlight to read, so an empty string stands for that
        // case and matches the rows whose `shown` is empty.
        QCOMPARE(view.highlight() ? view.highlight()->content : QString(), shown);
        if (!shown.isEmpty()) {
            QCOMPARE(view.contentView()->markdown(), shown);
        }
        // Counts calls of every operation, so an unexpected request of another kind fails the row
        // as well.
        QCOMPARE(fake.rest.calls.size(), requests);
        for (const FakeCall& call : fake.rest.calls) {
            QCOMPARE(call.operation, QStringLiteral("fetchHighlight"));
            QCOMPARE(call.arguments, QStringList{kId});
            QCOMPARE(call.token, QStringLiteral("test-token"));
        }
    }

    void fields_data() {
        QTest::addColumn<std::optional<QStringList>>("category");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<std::optional<QString>>("comment");
        QTest::addColumn<std::optional<QString>>("source");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("commentText");
        QTest::addColumn<QString>("sourceText");
        QTest::addColumn<QStringList>("headings");
        const QStringList all{"Categories:", "Tags:", "Comment:", "Source:", "Date:"};
        // The Tags heading goes away together with its chips when there are no tags. The other
        // headings stay, because their sections show a fallback text or, for categories, may stand
        // empty.
        const QStringList noTags{"Categories:", "Comment:", "Source:", "Date:"};
        QTest::newRow("everything") << std::optional<QStringList>(
                                           QStringList{"personal_growth", "productivity"})
                                    << QStringList{"habits", "Deep Work"}
                                    << std::optional<QString>("Read again")
                                    << std::optional<QString>("Atomic")
                                    << QStringList{"Personal & Growth", "Productivity"} << "Read again"
                                    << "Atomic" << all;
        // An absent category list gives one "Unknown" chip, unlike the present but empty list in
        // the next row, which gives no chip at all.
        QTest::newRow("no category list, tags, comment or source")
            << std::optional<QStringList>() << QStringList{} << std::optional<QString>()
            << std::optional<QString>() << QStringList{"Unknown"} << "No comment"
            << "No source provided" << noTags;
        QTest::newRow("empty category list")
            << std::optional<QStringList>(QStringList{}) << QStringList{"x"} << std::optional<QString>("c")
            << std::optional<QString>("s") << QStringList{} << "c"
            << "s" << all;
        // A comment of two spaces and an empty source count as missing, so both get the same
        // fallback texts as absent values.
        QTest::newRow("blank comment and source")
            << std::optional<QStringList>(QStringList{"technology"}) << QStringList{}
            << std::optional<QString>("  ") << std::optional<QString>("") << QStringList{"Technology"}
            << "No comment"
            << "No source provided" << noTags;
    }

    void fields() {
        QFETCH(std::optional<QStringList>, category);
        QFETCH(QStringList, tags);
        QFETCH(std::optional<QString>, comment);
        QFETCH(std::optional<QString>, source);
        QFETCH(QStringList, chips);
        QFETCH(QString, commentText);
        QFETCH(QString, sourceText);
        QFETCH(QStringList, headings);
        FakeScreenContext fake;
        HighlightDetailView view(fake, kId);
        const QString content = QStringLiteral("# Title\n\n- one\n- two\n");
        // The constructor has already sent request 0, so it can be answered at once, without an
        // event loop turn.
        fake.rest.highlights[0].resolve(highlightWith(content, category, tags, comment, source));

        // The comparison is ordered and complete: a missing, extra or misplaced heading fails it.
        QCOMPARE(headingsOf(view), headings);
        QCOMPARE(textsOf(view.categoryChips()), chips);
        // Tags are shown exactly as stored, "Deep Work" included, whereas category keys are turned
        // into display names, such as "personal_growth" into "Personal & Growth".
        QCOMPARE(textsOf(view.tagChips()), tags);
        QCOMPARE(view.commentLabel()->text(), commentText);
        QVERIFY(view.commentLabel()->font().italic());
        QCOMPARE(view.sourceLabel()->text(), sourceText);
        QCOMPARE(view.dateLabel()->text(), QStringLiteral("📅 2026-12-15 22:05"));

        // The view has to hand back its Markdown source unchanged, including the trailing newline,
        // although it displays it rendered.
        QCOMPARE(view.contentView()->markdown(), content);
        QVERIFY(!view.contentView()->isTextSelectable());
        for (ui::TextLabel* label : {view.commentLabel(), view.sourceLabel(), view.dateLabel()}) {
            QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
            QCOMPARE(label->accessibleName(), label->text());
        }
        for (ui::Chip* chip : view.categoryChips() + view.tagChips()) {
            QVERIFY(chip->isTextSelectable());
            QCOMPARE(chip->accessibleName(), chip->text());
        }
    }

    // A content longer than the card scrolls inside its own area; the fields below stay on screen.
    void longContentScrollsInPlace() {
        FakeScreenContext fake;
        HighlightDetailView view(fake, kId);
        view.resize(800, 500);
        // The view must be on screen before sizes mean anything: scroll ranges and `isVisible`
        // depend on a shown, laid-out widget.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QString content;
        for (int i = 0; i < 200; ++i) {
            // The blank line after each text makes it a paragraph of its own in Markdown, so the
            // 200 pieces don't flow together into one block that might fit.
            content += QStringLiteral("Paragraph %1\n\n").arg(i);
        }
        fake.rest.highlights[0].resolve(highlightWith(content, QStringList{"technology"}, {"tag"}));
        // Layout may settle only after some events, so this waits until the content has something
        // to scroll.
        QTRY_VERIFY(view.contentView() && view.contentView()->verticalScrollBar()->maximum() > 0);
        for (QWidget* field :
             {static_cast<QWidget*>(view.commentLabel()), static_cast<QWidget*>(view.dateLabel())}) {
            QVERIFY(field->isVisible());
            // `isVisible` stays true for a widget pushed outside its parent's area, so the field's
            // whole rectangle is mapped into the view's coordinates and must lie inside it.
            QVERIFY(view.rect().contains(QRect(field->mapTo(&view, QPoint()), field->size())));
        }
    }

    void editSavesInPlace_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("refused") << true;
    }

    // "Edit" (or Ctrl+E) opens the capture form titled for editing and filled with the highlight; Save
    // sends the fields as the form holds them. The server's answer closes the form, shows on the detail
    // and is published for the lists; a refusal says why on the message bar and keeps what was typed.
    void editSavesInPlace() {
        QFETCH(bool, fails);
        FakeScreenContext fake;
        fake.identity.signInAs(identity::User{});
        QList<Highlight> published;
        // The callback holds `published` by reference. Declared after the list, the subscription
        // is destroyed before it.
        Subscription subscription =
            fake.highlightChanged.subscribe([&](const Highlight& h) { published << h; });
        // Declared after the fake context, so the window is destroyed before the services its
        // pages refer to.
        ui::NavigationStack window;
        auto* detail = new HighlightDetailScreen(fake, kId);
        window.push(detail, ui::NavigationStack::Transition::None);
        window.resize(900, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(detail->editButton()->accessibleName(), QStringLiteral("Edit highlight"));
        QVERIFY(!detail->editButton()->isEnabled()); // nothing to edit before the highlight shows
        fake.rest.highlights.last().resolve(highlightWith("Old text", QStringList{"TECH"}, {"a", "b c"},
                                                          std::nullopt, QStringLiteral("Book")));
        QTRY_VERIFY(detail->editButton()->isEnabled());

        // Sends the shortcut to the screen instead of clicking the button, so this run covers the
        // Ctrl+E way in.
        QTest::keyClick(detail, Qt::Key_E, Qt::ControlModifier);
        auto* screen = qobject_cast<CaptureHighlightScreen*>(window.currentPage());
        QVERIFY(screen);
        QCOMPARE(screen->appBar()->title(), QStringLiteral("Edit Highlight"));
        CaptureHighlightForm* form = screen->form();
        QVERIFY(form && form->isEditing());
        QCOMPARE(form->highlightField()->text(), QStringLiteral("Old text"));
        QCOMPARE(form->sourceField()->text(), QStringLiteral("Book"));
        // The highlight was loaded without a comment, which the form shows as an empty field.
        QCOMPARE(form->commentField()->text(), QString());
        QCOMPARE(form->tags(), (QStringList{"a", "b c"}));

        // The surrounding spaces are deliberate: they must be gone from the request body below,
        // yet still be in the field after a refusal.
        form->highlightField()->setText(QStringLiteral("  New text "));
        form->commentField()->setText(QStringLiteral("Mine"));
        // An emptied field must be sent as null, which clears the stored source, and not as an
        // empty string.
        form->sourceField()->setText(QString());
        form->removeTag(QStringLiteral("a"));
        screen->saveButton()->click();
        // The first click's request is still unanswered here, so this second click must send
        // nothing.
        screen->saveButton()->click(); // one press, one request
        QCOMPARE(fake.rest.callsOf("updateHighlight").size(), 1);
        const FakeCall call = fake.rest.callsOf("updateHighlight").first();
        QCOMPARE(call.arguments, QStringList{kId});
        // Compares the whole serialized text, so key order counts and an extra key would fail it.
        // The category, which the form does not send, is absent.
        QCOMPARE(QString::fromStdString(call.body.dump()),
                 QStringLiteral(R"({"content":"New text","source":null,"comment":"Mine","tags":["b c"]})"));
        QVERIFY(fake.rest.callsOf("insertHighlight").isEmpty());

        if (fails) {
            RestError refused;
            refused.kind = RestError::Kind::Sending;
            // The `Sending` kind is what leads to the message about the connection expected below.
            fake.rest.updatedHighlights.last().reject(refused);
            auto* bar = ui::MessageBarManager::find(&window);
            QTRY_VERIFY(bar && bar->isShowing());
            QCOMPARE(bar->text(),
                     QStringLiteral("Cannot reach the Lumiquill server. Check your connection and "
                                    "try again."));
            // After a refusal the form has to stay the current page with its untrimmed text and
            // remaining tag, and Save must be enabled again so that the user can retry.
            QCOMPARE(window.currentPage(), screen);
            QCOMPARE(form->highlightField()->text(), QStringLiteral("  New text "));
            QCOMPARE(form->tags(), QStringList{"b c"});
            QVERIFY(screen->saveButton()->isEnabled());
            QVERIFY(published.isEmpty());
            return;
        }
        // The answer carries what the server now holds; the checks below expect the detail and the
        // published highlight to match it.
        fake.rest.updatedHighlights.last().resolve(
            highlightWith("New text", QStringList{"TECH"}, {"b c"}, QStringLiteral("Mine"), std::nullopt));
        QTRY_COMPARE(window.currentPage(), detail);
        QTRY_COMPARE(published.size(), 1);
        QCOMPARE(published.first().content, QStringLiteral("New text"));
        auto* view = detail->view();
        QTRY_COMPARE(view->highlight()->content, QStringLiteral("New text"));
        QCOMPARE(view->commentLabel()->text(), QStringLiteral("Mine"));
        QCOMPARE(textsOf(view->tagChips()), QStringList{"b c"});
        // The only fetch is the one from opening the screen, so the detail must have taken its new
        // content from the update's answer.
        QCOMPARE(fake.rest.callsOf("fetchHighlight").size(), 1); // shown without loading again
    }

    // Without a session the body is never built, so nothing is asked of the server.
    void signedOutBuildsNoBody() {
        FakeScreenContext fake;
        // The token has to be removed before the screen is built, because the checks follow
        // construction directly.
        fake.token = std::nullopt;
        HighlightDetailScreen screen(fake, kId);
        QCOMPARE(screen.findChild<ui::AppBar*>()->title(), QStringLiteral("Highlight Details"));
        QCOMPARE(screen.findChild<ui::AppBar*>()->backButton()->accessibleName(), QStringLiteral("Back"));
        // The paywall itself exists but holds no content; the search for the detail view then
        // confirms that none was created elsewhere in the screen.
        QVERIFY(!screen.findChild<SignInPaywall*>()->content());
        QVERIFY(!screen.findChild<HighlightDetailView*>());
        QVERIFY(fake.rest.calls.isEmpty());
    }
};

QTEST_MAIN(TestHighlightDetail)
#include "tst_highlight_detail.moc"
