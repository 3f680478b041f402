// The review's logic against the fake backend: a table of key presses and server answers, and what the
// session shows and sends after them.
#include "fake_backend.h"
#include "screens/review/review_session.h"

#include <QCoreApplication>
#include <QTest>

// Drives a ReviewSession through scripted steps against a fake backend, then compares its state,
// the shown highlight, the progress text and the answers it sent with the row's columns. steps()
// loads the review first; each step then resolves or rejects the newest pending request, loads
// again, or turns a key into a command and runs it. The event loop turns after each step, so
// queued replies arrive before the next one. A second, smaller table checks the mapping from keys
// to commands alone. The metatype declaration is what lets an optional command be a test-data
// column.
Q_DECLARE_METATYPE(std::optional<ReviewCommand>)

namespace {

const DateTime kCreated = DateTime::utc(2026, 12, 1, 9, 0, 0);

// "a b c | b": the day's highlights a, b and c, of which b is answered; "" is an empty review.
DailyReview reviewOf(const QString& shape) {
    // "a b c | b" splits into "a b c " and " b", giving three highlights and done = {b}; skipping
    // empty parts drops the blanks around the bar. An empty shape still splits into one empty
    // half, so halves[0] exists and the review gets no highlights.
    const QStringList halves = shape.split(u'|');
    DailyReview review;
    review.date = QStringLiteral("2026-12-15");
    for (const QString& id : halves[0].split(u' ', Qt::SkipEmptyParts)) {
        review.highlights << Highlight(id, "Passage " + id, kCreated, QStringLiteral("Book"), std::nullopt,
                                       std::nullopt, {}, true, true);
    }
    if (halves.size() > 1) {
        review.done = halves[1].split(u' ', Qt::SkipEmptyParts);
    }
    return review;
}

// The names a "key" step may use. steps() checks a name against this table before looking it up,
// because a missing one would quietly read as key 0.
const QHash<QString, int> kKeys{{"1", Qt::Key_1},         {"2", Qt::Key_2},      {"3", Qt::Key_3},
                                {"D", Qt::Key_D},         {"F", Qt::Key_F},      {"Space", Qt::Key_Space},
                                {"Right", Qt::Key_Right}, {"Left", Qt::Key_Left}};

// Turns the state into text so that rows can name it and a mismatch is readable. A state without a
// case gives an empty string, which no row expects.
QString stateName(ReviewSession::State state) {
    switch (state) {
    case ReviewSession::State::Loading:
        return "Loading";
    case ReviewSession::State::LoadFailed:
        return "LoadFailed";
    case ReviewSession::State::Empty:
        return "Empty";
    case ReviewSession::State::Showing:
        return "Showing";
    case ReviewSession::State::Sending:
        return "Sending";
    case ReviewSession::State::SendFailed:
        return "SendFailed";
    case ReviewSession::State::Done:
        return "Done";
    }
    return {};
}

} // namespace

class TestReviewSession : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void steps_data();
    void steps();
};

void TestReviewSession::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<std::optional<ReviewCommand>>("command");
    QTest::newRow("1") << int(Qt::Key_1) << 0 << std::optional(ReviewCommand::Soon);
    QTest::newRow("2") << int(Qt::Key_2) << 0 << std::optional(ReviewCommand::Later);
    QTest::newRow("3") << int(Qt::Key_3) << 0 << std::optional(ReviewCommand::Eventually);
    QTest::newRow("D") << int(Qt::Key_D) << 0 << std::optional(ReviewCommand::Discard);
    QTest::newRow("Shift+D") << int(Qt::Key_D) << int(Qt::ShiftModifier)
                             << std::optional(ReviewCommand::Discard);
    QTest::newRow("F") << int(Qt::Key_F) << 0 << std::optional(ReviewCommand::ToggleFavourite);
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << std::optional(ReviewCommand::Next);
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << std::optional(ReviewCommand::Next);
    // Keypad digits arrive with their own modifier bit, which must not stop them from answering.
    QTest::newRow("keypad 1") << int(Qt::Key_1) << int(Qt::KeypadModifier)
                              << std::optional(ReviewCommand::Soon);
    // With Ctrl or Alt held, a key that otherwise has a command gives an empty optional; Shift, as
    // in the row above for D, does not have this effect.
    QTest::newRow("Ctrl+1: the window's")
        << int(Qt::Key_1) << int(Qt::ControlModifier) << std::optional<ReviewCommand>();
    QTest::newRow("Alt+F: the window's")
        << int(Qt::Key_F) << int(Qt::AltModifier) << std::optional<ReviewCommand>();
    QTest::newRow("4") << int(Qt::Key_4) << 0 << std::optional<ReviewCommand>();
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << std::optional<ReviewCommand>();
}

void TestReviewSession::keys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(std::optional<ReviewCommand>, command);
    QCOMPARE(reviewCommandForKey(key, Qt::KeyboardModifiers(modifiers)), command);
}

void TestReviewSession::steps_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("shown"); // the id shown, "*" after it when marked favourite
    // The position counts all of the day's highlights, answered ones included: b in a, b, c is "2
    // of 3" even when a is done. It is empty when no highlight is shown.
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QStringList>("answers"); // every answer sent: id, action, zone

    // "serve <review>" answers the newest request, "fail" refuses it, "key <name>" presses a key.
    QTest::newRow("load shows the first unanswered") << QStringList{"serve a b c | a"} << "Showing"
                                                     << "b"
                                                     << "2 of 3" << QStringList{};
    // The refused request here is the load itself, so no answerFailed signal is expected.
    QTest::newRow("load fails") << QStringList{"fail"} << "LoadFailed"
                                << ""
                                << "" << QStringList{};
    // Nothing follows the blank after "serve", so the review has no highlights at all. That is
    // Empty, while highlights that are all answered give Done, as in the next row.
    QTest::newRow("no highlight from an earlier day") << QStringList{"serve "} << "Empty"
                                                      << ""
                                                      << "" << QStringList{};
    QTest::newRow("all answered already") << QStringList{"serve a b | b a"} << "Done"
                                          << ""
                                          << "" << QStringList{};
    QTest::newRow("an answer waits for the server") << QStringList{"serve a b", "key 1"} << "Sending"
                                                    << "a"
                                                    << "1 of 2" << QStringList{"a soon Europe/Berlin"};
    // The reply to an answer is again a whole review. Its done list {a} is what moves the session
    // on to b.
    QTest::newRow("answered: the next one")
        << QStringList{"serve a b c", "key 2", "serve a b c | a"} << "Showing"
        << "b"
        << "2 of 3" << QStringList{"a later Europe/Berlin"};
    // The reply to key 3 is still pending, so D sends nothing and Space does not move on.
    QTest::newRow("one press, one request")
        << QStringList{"serve a b", "key 3", "key D", "key Space"} << "Sending"
        << "a"
        << "1 of 2" << QStringList{"a eventually Europe/Berlin"};
    QTest::newRow("a failed answer stays on the highlight")
        << QStringList{"serve a b", "key D", "fail"} << "SendFailed"
        << "a"
        << "1 of 2" << QStringList{"a discard Europe/Berlin"};
    QTest::newRow("the same answer again after a failure")
        << QStringList{"serve a b", "key D", "fail", "key D", "serve a b | a"} << "Showing"
        << "b"
        << "2 of 2" << QStringList{"a discard Europe/Berlin", "a discard Europe/Berlin"};
    QTest::newRow("the last answer ends the day")
        << QStringList{"serve a b | b", "key 1", "serve a b | b a"} << "Done"
        << ""
        << "" << QStringList{"a soon Europe/Berlin"};
    // Served highlights are all built alike and show no star after a plain load, so the star here
    // comes from the session's own toggle and not from the reply.
    QTest::newRow("favourite stays on the highlight")
        << QStringList{"serve a b", "key F", "serve a b"} << "Showing"
        << "a*"
        << "1 of 2" << QStringList{"a favourite Europe/Berlin"};
    // The reply lists a as done, which after an ordinary answer would end the day. After a
    // favourite the highlight stays, so that it can still be answered.
    QTest::newRow("favourite stays even when the server counts it answered")
        << QStringList{"serve a | ", "key F", "serve a | a"} << "Showing"
        << "a*"
        << "1 of 1" << QStringList{"a favourite Europe/Berlin"};
    // The first reply already counts a as done, yet key 3 must still send an answer for a. Only
    // the reply to that one moves on to b.
    QTest::newRow("a marked highlight still takes its answer")
        << QStringList{"serve a b | ", "key F", "serve a b | a", "key 3", "serve a b | a"} << "Showing"
        << "b"
        << "2 of 2" << QStringList{"a favourite Europe/Berlin", "a eventually Europe/Berlin"};
    // The same key sends "favourite" or "unfavourite" depending on the mark the highlight has at
    // that moment.
    QTest::newRow("favourite again takes the mark off")
        << QStringList{"serve a b", "key F", "serve a b", "key F", "serve a b"} << "Showing"
        << "a"
        << "1 of 2" << QStringList{"a favourite Europe/Berlin", "a unfavourite Europe/Berlin"};
    // From a, Space skips the answered b and shows c; Right finds nothing after c and wraps round
    // to a.
    QTest::newRow("Space and Right go on without answering, round to the start")
        << QStringList{"serve a b c | b", "key Space", "key Right"} << "Showing"
        << "a"
        << "1 of 3" << QStringList{};
    QTest::newRow("going on from the only one left stays")
        << QStringList{"serve a b | a", "key Space"} << "Showing"
        << "b"
        << "2 of 2" << QStringList{};
    // Two moves lead from a to c, which is then answered. The search goes on from c and wraps, so
    // a comes next although b is open too.
    QTest::newRow("a passed-over highlight comes back after the last")
        << QStringList{"serve a b c", "key Right", "key Right", "key 1", "serve a b c | c"} << "Showing"
        << "a"
        << "1 of 3" << QStringList{"c soon Europe/Berlin"};
    QTest::newRow("a key that is no answer does nothing") << QStringList{"serve a b", "key Left"} << "Showing"
                                                          << "a"
                                                          << "1 of 2" << QStringList{};
    QTest::newRow("no answer before the review is there") << QStringList{"key 1"} << "Loading"
                                                          << ""
                                                          << "" << QStringList{};
    QTest::newRow("a reload keeps the shown highlight while unanswered")
        << QStringList{"serve a b c", "key Right", "load", "serve a b c | a"} << "Showing"
        << "b"
        << "2 of 3" << QStringList{};
}

void TestReviewSession::steps() {
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    QFETCH(QString, shown);
    QFETCH(QString, progress);
    QFETCH(QStringList, answers);
    FakeScreenContext fake;
    ReviewSession session(fake.context().backend, fake.context().timeZone);
    // Makes the request that the first "serve" or "fail" step settles.
    session.load();
    int failures = 0;
    connect(&session, &ReviewSession::answerFailed, this, [&failures] { ++failures; });
    for (const QString& step : steps) {
        const QString word = step.section(u' ', 0, 0);
        if (word == "serve") {
            // Loads and answers wait in the same list, so the last entry is whichever request the
            // session made most recently.
            fake.rest.reviews.last().resolve(reviewOf(step.section(u' ', 1)));
        } else if (word == "fail") {
            fake.rest.reviews.last().reject(RestError{});
        } else if (word == "load") {
            session.load();
        } else {
            QVERIFY2(kKeys.contains(step.section(u' ', 1)), qPrintable(step));
            // A key without a command, such as Left, never reaches run().
            if (const auto command = reviewCommandForKey(kKeys[step.section(u' ', 1)], Qt::NoModifier)) {
                session.run(*command);
            }
        }
        QCoreApplication::processEvents();
    }
    QCOMPARE(stateName(session.state()), state);
    const std::optional<Highlight> current = session.current();
    // With no highlight current this gives an empty string, matching the rows whose shown column
    // is "".
    QCOMPARE(current ? *current->id + (current->favourite ? "*" : "") : QString(), shown);
    QCOMPARE(session.progressText(), progress);
    QStringList sent;
    for (const FakeCall& call : fake.rest.callsOf("answerReview")) {
        sent << call.arguments.join(u' ');
    }
    QCOMPARE(sent, answers);
    // Every refused answer is reported once; a refused load is the state view's to show.
    int refusedAnswers = 0;
    // Starts at 1 because each "fail" is judged by the step before it: in "serve a b", "key D",
    // "fail" the one at index 2 follows a key and counts, while a "fail" at index 0 refuses the
    // load.
    for (int i = 1; i < steps.size(); ++i) {
        if (steps[i] == "fail" && steps[i - 1].startsWith("key")) {
            ++refusedAnswers;
        }
    }
    QCOMPARE(failures, refusedAnswers);
    QCOMPARE(fake.rest.callsOf("fetchReview").first().arguments, QStringList{"Europe/Berlin"});
    // The error must be gone again once a retry succeeds, not merely be set on failure.
    QCOMPARE(session.error().has_value(), state == "SendFailed" || state == "LoadFailed");
}

QTEST_MAIN(TestReviewSession)
#include "tst_review_session.moc"
