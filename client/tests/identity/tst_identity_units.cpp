// Pure parts of the identity client: key decoding, state reading, request shape, token rotation and
// refresh timing, error decoding; and a client whose key is unusable.
#include "identity/client_state.h"
#include "identity/fapi_request.h"
#include "identity/identity_client.h"
#include "identity/identity_error.h"
#include "identity/publishable_key.h"
#include "identity/session_token.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

using namespace identity;

namespace {

// The caller supplies the dollar sign itself, so the same helper can build valid keys and ones
// with a missing, doubled or lone terminator. Padding is left out, so the decoder has to accept
// Base64 without trailing equals signs.
QString keyFor(const char* prefix, const QByteArray& hostAndDollar) {
    return QString::fromLatin1(prefix) + QString::fromLatin1(hostAndDollar.toBase64(
                                             QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

// Only the claims vary; the header and the last segment are fixed. The last segment is no real
// signature, so the token suits code that reads claims without verifying them.
QString jwtWithClaims(const nlohmann::json& claims) {
    const auto part = [](const std::string& text) {
        return QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding |
                                                        QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(R"({"alg":"RS256","typ":"JWT"})") + '.' + part(claims.dump()) + ".c2ln");
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data: that one fills a table,
// and the test then runs once per row. Renaming only one of the two breaks the pair, and the
// test's QFETCH calls then find no data.
class TestIdentityUnits : public QObject {
    Q_OBJECT

private slots:
    void publishableKey_data();
    void publishableKey();
    void activeSessionChoice_data();
    void activeSessionChoice();
    void clientTokenRotation_data();
    void clientTokenRotation();
    void requestShape();
    void formEncodingKeepsReservedCharacters();
    void refreshDelay_data();
    void refreshDelay();
    void errorDecoding_data();
    void errorDecoding();
    void clientParsing();
    void unusableKeyStaysSignedOut();
};

void TestIdentityUnits::publishableKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("url"); // empty: no URL

    // Loopback hosts are given plain http and keep their port; the hosted rows get https. The test
    // or live prefix does not affect the scheme, as the IPv6 row with a live prefix shows.
    QTest::newRow("loopback ip with port")
        << keyFor("pk_test_", "127.0.0.1:8080$") << "http://127.0.0.1:8080";
    QTest::newRow("localhost") << keyFor("pk_test_", "localhost:3000$") << "http://localhost:3000";
    QTest::newRow("ipv6 loopback") << keyFor("pk_live_", "[::1]:9000$") << "http://[::1]:9000";
    QTest::newRow("hosted, live") << keyFor("pk_live_", "clerk.example.com$") << "https://clerk.example.com";
    QTest::newRow("hosted, test") << keyFor("pk_test_", "fine-fox-12.clerk.accounts.dev$")
                                  << "https://fine-fox-12.clerk.accounts.dev";
    // This host merely begins with a loopback address. A check on the beginning of the text would
    // send its traffic over plain http, so the whole host has to be compared.
    QTest::newRow("loopback look-alike is https")
        << keyFor("pk_test_", "127.0.0.1.example.com$") << "https://127.0.0.1.example.com";
    QTest::newRow("placeholder") << "invalid"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("secret key prefix") << keyFor("sk_test_", "clerk.example.com$") << "";
    QTest::newRow("unknown environment") << keyFor("pk_prod_", "clerk.example.com$") << "";
    QTest::newRow("extra part") << keyFor("pk_test_", "clerk.example.com$") + "_x"
                                << "";
    // Exactly one dollar sign must end the decoded text and something must stand before it. These
    // three rows break that rule in turn: none, two, and one with no host.
    QTest::newRow("no dollar") << keyFor("pk_test_", "clerk.example.com") << "";
    QTest::newRow("two dollars") << keyFor("pk_test_", "clerk.example.com$$") << "";
    QTest::newRow("dollar only") << keyFor("pk_test_", "$") << "";
    QTest::newRow("not base64") << "pk_test_!!!!"
                                << "";
    // The decoded text may hold a host and an optional port but no other part of a URL. A path or
    // user info accepted here would become part of the base address of later requests.
    QTest::newRow("path in host") << keyFor("pk_test_", "example.com/evil$") << "";
    QTest::newRow("user info in host") << keyFor("pk_test_", "user@example.com$") << "";
}

void TestIdentityUnits::publishableKey() {
    QFETCH(QString, key);
    QFETCH(QString, url);
    QString problem;
    const auto result = frontendApiUrl(key, &problem);
    // An empty expected address means the key must be refused, and a refusal has to come with a
    // reason in problem. The conditional in the message avoids reading a result that is not there.
    if (url.isEmpty()) {
        QVERIFY2(!result, qPrintable(result ? result->toString() : QString()));
        QVERIFY(!problem.isEmpty());
    } else {
        QVERIFY2(result, qPrintable(problem));
        QCOMPARE(result->toString(), url);
    }
}

void TestIdentityUnits::activeSessionChoice_data() {
    QTest::addColumn<QStringList>("sessions"); // "id:status"
    QTest::addColumn<QString>("lastActive");
    QTest::addColumn<QString>("expected"); // empty: none

    QTest::newRow("last active and active") << QStringList{"a:active", "b:active"} << "b"
                                            << "b";
    // Session a is named as last active but has ended, so the choice falls to b, the first active
    // one in list order, and not to c.
    QTest::newRow("last active ended: first active") << QStringList{"a:ended", "b:active", "c:active"} << "a"
                                                     << "b";
    QTest::newRow("last active pending: first active") << QStringList{"a:pending", "b:active"} << "a"
                                                       << "b";
    QTest::newRow("no last active: first active") << QStringList{"a:removed", "b:active"} << ""
                                                  << "b";
    QTest::newRow("last active unknown id") << QStringList{"a:active"} << "zz"
                                            << "a";
    // Ended, expired and revoked sessions are no fallback, even when one of them is named as last
    // active. The result is then no session at all.
    QTest::newRow("none active") << QStringList{"a:ended", "b:expired", "c:revoked"} << "a"
                                 << "";
    QTest::newRow("no sessions") << QStringList{} << "a"
                                 << "";
}

void TestIdentityUnits::activeSessionChoice() {
    QFETCH(QStringList, sessions);
    QFETCH(QString, lastActive);
    QFETCH(QString, expected);
    nlohmann::json client = {{"object", "client"}, {"id", "client_1"}, {"sessions", nlohmann::json::array()}};
    // With no last active id the field is left out entirely, so that row covers an absent key and
    // not an empty string.
    if (!lastActive.isEmpty())
        client["last_active_session_id"] = lastActive.toStdString();
    for (const QString& s : sessions) {
        // Each row entry must contain one colon with the id before it and the status after it,
        // since both halves are read without a check.
        const QStringList idAndStatus = s.split(u':');
        client["sessions"].push_back({{"object", "session"},
                                      {"id", idAndStatus[0].toStdString()},
                                      {"status", idAndStatus[1].toStdString()},
                                      {"user", {{"id", "user_1"}}}});
    }
    const auto state = parseClient(client);
    QVERIFY(state);
    const Session* chosen = activeSession(*state);
    QCOMPARE(chosen ? chosen->id : QString(), expected);
    // Being signed in has to agree with the choice above: it is true exactly when an active
    // session was found, not whenever the client lists sessions.
    QCOMPARE(isSignedIn(*state), !expected.isEmpty());
}

void TestIdentityUnits::clientTokenRotation_data() {
    QTest::addColumn<QString>("current"); // empty: none
    // A missing header and an empty one mean opposite things: missing keeps the current token,
    // empty clears it. A byte array alone would blur the two, so this flag carries the difference.
    QTest::addColumn<bool>("hasHeader");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("expected"); // empty: none

    // Header values are wrapped in QByteArray because Qt Test stores a plain string literal as a
    // QString, which would not match the column's type.
    QTest::newRow("no header keeps") << "old" << false << QByteArray() << "old";
    QTest::newRow("no header, no token") << "" << false << QByteArray() << "";
    QTest::newRow("plain value replaces") << "old" << true << QByteArray("new.jwt.x") << "new.jwt.x";
    QTest::newRow("bearer prefix stripped") << "old" << true << QByteArray("Bearer new.jwt.x") << "new.jwt.x";
    QTest::newRow("first token") << "" << true << QByteArray("Bearer first") << "first";
    QTest::newRow("empty clears") << "old" << true << QByteArray("") << "";
    QTest::newRow("bare bearer clears") << "old" << true << QByteArray("Bearer") << "";
    QTest::newRow("bearer and space clears") << "old" << true << QByteArray("Bearer ") << "";
}

void TestIdentityUnits::clientTokenRotation() {
    QFETCH(QString, current);
    QFETCH(bool, hasHeader);
    QFETCH(QByteArray, header);
    QFETCH(QString, expected);
    const auto result = nextClientToken(current.isEmpty() ? std::nullopt : std::optional(current),
                                        hasHeader ? std::optional(header) : std::nullopt);
    QCOMPARE(result.value_or(QString()), expected);
    // The comparison above reads an absent token as empty text. This one makes sure a cleared
    // token is really absent and not an empty string that would still count as a token.
    QCOMPARE(result.has_value(), !expected.isEmpty());
}

void TestIdentityUnits::requestShape() {
    const QUrl base(QStringLiteral("http://127.0.0.1:8080"));
    // Covers a caller's own query parameter beside the one added to each request: both must be in
    // the address, and neither may leak into the path.
    const QNetworkRequest withToken =
        buildFapiRequest(base, QStringLiteral("/v1/me/profile_image"),
                         {{QStringLiteral("_clerk_session_id"), "sess_1"}}, "ct.jwt");
    const QUrlQuery query(withToken.url());
    QCOMPARE(withToken.url().path(), QStringLiteral("/v1/me/profile_image"));
    QCOMPARE(query.queryItemValue(QStringLiteral("_is_native")), QStringLiteral("1"));
    QCOMPARE(query.queryItemValue(QStringLiteral("_clerk_session_id")), QStringLiteral("sess_1"));
    // The version goes only in the header: both at once is rejected by the service.
    QVERIFY(!query.hasQueryItem(QStringLiteral("__clerk_api_version")));
    QCOMPARE(withToken.rawHeader("Clerk-API-Version"), QByteArray("2026-05-12"));
    QCOMPARE(withToken.rawHeader("Accept"), QByteArray("application/json"));
    // The token is sent exactly as given, with no "Bearer" in front.
    QCOMPARE(withToken.rawHeader("Authorization"), QByteArray("ct.jwt"));

    const QNetworkRequest withoutToken =
        buildFapiRequest(base, QStringLiteral("/v1/client"), {}, std::nullopt);
    // Without a token the header must be absent, not present and empty. The full address
    // comparison that follows also rules out any further query parameter.
    QVERIFY(!withoutToken.hasRawHeader("Authorization"));
    QCOMPARE(withoutToken.url().toString(), QStringLiteral("http://127.0.0.1:8080/v1/client?_is_native=1"));
}

void TestIdentityUnits::formEncodingKeepsReservedCharacters() {
    // A form decoder reads a bare plus as a space, so plus must become %2B while a space becomes
    // %20. The accented letter is encoded as its two UTF-8 bytes, C3 and A9.
    const QByteArray body = encodeForm({{QStringLiteral("identifier"), QStringLiteral("a+b@example.com")},
                                        {QStringLiteral("password"), QStringLiteral("p&q=r s%é")}});
    QCOMPARE(body, QByteArray("identifier=a%2Bb%40example.com&password=p%26q%3Dr%20s%25%C3%A9"));
}

void TestIdentityUnits::refreshDelay_data() {
    QTest::addColumn<QString>("jwt");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<qint64>("expectedMs");

    const qint64 iat = 1'800'000'000;
    // The token lives for 60 seconds. Claims are in seconds while the clock and the delay are in
    // milliseconds, hence the factor 1000 in the rows.
    const QString fresh = jwtWithClaims({{"sub", "user_1"}, {"iat", iat}, {"exp", iat + 60}});
    // Five seconds after issue 55 s remain; less the 10 s margin that gives 45 000 ms. The zeros
    // are written as qint64(0) because a plain 0 is an int and would not match the column type.
    QTest::newRow("fresh token waits until 10 s remain") << fresh << iat * 1000 + 5'000 << qint64(45'000);
    // The local clock is 5 s behind the issue time, so 65 s seem to remain. Less the margin that
    // would be 55 s, but the 50 s period caps it.
    QTest::newRow("just issued: capped at the period") << fresh << iat * 1000 - 5'000 << qint64(50'000);
    // Only 5 s remain, which is inside the margin. The difference of minus 5 s must become 0 and
    // not reach a timer as a negative delay.
    QTest::newRow("under 10 s left: at once") << fresh << iat * 1000 + 55'000 << qint64(0);
    QTest::newRow("expired: at once") << fresh << iat * 1000 + 120'000 << qint64(0);
    // If no expiry can be read, the delay is zero as well: a token of unknown age is treated like
    // one that has run out.
    QTest::newRow("no exp claim: at once") << jwtWithClaims({{"sub", "u"}}) << iat * 1000 << qint64(0);
    QTest::newRow("not a jwt: at once") << "opaque" << iat * 1000 << qint64(0);
    QTest::newRow("bad payload: at once") << "a.!!!.c" << iat * 1000 << qint64(0);
    QTest::newRow("no token: at once") << "" << iat * 1000 << qint64(0);
}

void TestIdentityUnits::refreshDelay() {
    QFETCH(QString, jwt);
    QFETCH(qint64, nowMs);
    QFETCH(qint64, expectedMs);
    const auto token = jwt.isEmpty() ? std::nullopt : std::optional(jwt);
    // The rows rely on the default timing, a 10 s margin and a 50 s period. Changing those
    // defaults means recalculating the expected values.
    QCOMPARE(refreshDelayMs(token, nowMs, RefreshTiming{}), expectedMs);
}

void TestIdentityUnits::errorDecoding_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("param");

    // When both messages are present the long one is the text shown, and the parameter name is
    // taken from the nested meta object.
    QTest::newRow("long message and param")
        << 422
        << QByteArray(
               R"({"errors":[{"code":"form_password_incorrect","message":"is incorrect",)"
               R"("long_message":"Password is incorrect. Try again.","meta":{"param_name":"password"}}],)"
               R"("clerk_trace_id":"t1"})")
        << "form_password_incorrect"
        << "Password is incorrect. Try again."
        << "password";
    QTest::newRow("message only")
        << 404
        << QByteArray(
               R"({"errors":[{"code":"form_identifier_not_found","message":"Couldn't find your account."}]})")
        << "form_identifier_not_found"
        << "Couldn't find your account."
        << "";
    // A body without a usable error, here a gateway's HTML page, still gives a code and a readable
    // sentence, both built from the status: 502 becomes http_502. An empty error list is handled
    // the same way.
    QTest::newRow("not json") << 502 << QByteArray("<html>Bad gateway</html>") << "http_502"
                              << "The identity service answered with status 502."
                              << "";
    QTest::newRow("empty errors") << 400 << QByteArray(R"({"errors":[]})") << "http_400"
                                  << "The identity service answered with status 400."
                                  << "";
}

void TestIdentityUnits::errorDecoding() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QString, param);
    const IdentityError error = errorFromResponse(status, body);
    QCOMPARE(error.httpStatus, status);
    QCOMPARE(error.code, code);
    QCOMPARE(error.text(), text);
    QCOMPARE(error.paramName, param);
}

void TestIdentityUnits::clientParsing() {
    // One document gathers the awkward cases: null attempts and users, a factor of another kind
    // listed first, a primary address that is not the first, and a list entry that is no session.
    const auto json = nlohmann::json::parse(R"({
      "object": "client", "id": "client_1", "last_active_session_id": "sess_1",
      "sign_up": null,
      "sign_in": {"object": "sign_in_attempt", "id": "sia_1", "status": "needs_second_factor",
                  "identifier": "ada@example.com",
                  "supported_second_factors": [{"strategy": "totp"},
                                               {"strategy": "email_code", "email_address_id": "idn_2"}]},
      "sessions": [{"object": "session", "id": "sess_1", "status": "active",
                    "expire_at": 1800000000000, "last_active_at": 1799999999000,
                    "last_active_token": {"object": "token", "jwt": "h.p.s"},
                    "user": {"id": "user_1", "primary_email_address_id": "idn_2", "has_image": true,
                             "image_url": "http://127.0.0.1:8080/img/1",
                             "email_addresses": [{"id": "idn_1", "email_address": "old@example.com"},
                                                 {"id": "idn_2", "email_address": "ada@example.com"}]}},
                   {"object": "session", "id": "sess_2", "status": "ended", "last_active_token": null,
                    "user": null},
                   "not a session"]
    })");
    const auto client = parseClient(json);
    QVERIFY(client);
    // Three entries go in and two come out: the plain string is dropped without failing the rest
    // of the client.
    QCOMPARE(client->sessions.size(), 2);
    const Session& first = client->sessions[0];
    QCOMPARE(first.lastActiveToken.value_or(QString()), QStringLiteral("h.p.s"));
    // The expiry stays in milliseconds, and a value of this size does not fit into 32 bits.
    QCOMPARE(first.expireAt, qint64(1800000000000));
    QVERIFY(first.user);
    QCOMPARE(first.user->primaryEmailAddress(), QStringLiteral("ada@example.com"));
    QVERIFY(first.user->hasImage);
    const Session& second = client->sessions[1];
    QCOMPARE(second.status, SessionStatus::Ended);
    QVERIFY(!second.user);
    QVERIFY(!second.lastActiveToken);
    QVERIFY(client->signIn);
    QCOMPARE(client->signIn->status, SignInStatus::NeedsSecondFactor);
    // The id must come from the email_code factor, which stands second after totp.
    QCOMPARE(client->signIn->secondFactorEmailAddressId, QStringLiteral("idn_2"));
    QVERIFY(!client->signUp);
    // A JSON value that is not an object gives an empty result, so callers have to check it before
    // use.
    QVERIFY(!parseClient(nlohmann::json("client")));
}

void TestIdentityUnits::unusableKeyStaysSignedOut() {
    // One console line says why; nothing else is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Identity: staying signed out")));
    // Any warning other than the one expected above fails the test. Both rules are set before the
    // client is built, so they cover its constructor as well as start().
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    IdentityClient client(QStringLiteral("invalid"), nullptr);
    QVERIFY(!client.isConfigured());
    client.start();
    // Ready means that startup is over, not that it succeeded. Code waiting for readiness
    // therefore does not hang on a bad key.
    QVERIFY(client.isReady());
    QVERIFY(!client.isSignedIn());
    QVERIFY(!client.lastActiveToken());

    std::optional<IdentityError> error;
    client.signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw"), nullptr,
                  [&](const IdentityResult<SignInAttempt>& r) { error = r.error; });
    // Even a failure found at once completes later, never inside the caller's own call.
    QVERIFY(!error);
    // The wait runs the event loop, which is what delivers the postponed failure to the callback.
    QTRY_VERIFY(error);
    QCOMPARE(error->code, QString::fromLatin1(kNotConfigured));
}

QTEST_GUILESS_MAIN(TestIdentityUnits)
#include "tst_identity_units.moc"
