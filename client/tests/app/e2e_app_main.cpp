// The desktop program as the end-to-end tests run it: the real entry point with three test seams, all
// set through the environment so that capture windows (which run this program again) see the same.
//   LUMIQUILL_TEST_ENV       the environment file's text (API_HOST, CLERK_PK of the test server)
//   LUMIQUILL_TEST_EMAIL, LUMIQUILL_TEST_PASSWORD
//                            a user signed up at start, so the main window has a session
//   LUMIQUILL_TEST_OUTBOX_RETRY_MS
//                            how often kept captures are posted again
//   LUMIQUILL_TEST_KEYRING_FILE
//                            the keyring is this JSON file, so a session the test signed in is found
//                            (as by `--sync-notes` run after a sign-in in the window)
//   LUMIQUILL_TEST_KEYRING_REFUSED
//                            set: the keyring cannot be used (its prompt refused), the session lives
//                            for this run only
//   LUMIQUILL_TEST_CLOCK_OFFSET_SECONDS
//                            the main window's clock is the machine's moved by this much (the test
//                            server's --clock-offset-seconds), so that both agree on "today"
// Lines on standard input drive what a user would do in the settings: "keybind <text>" saves a new
// capture key combination.
#include "app/app_main.h"
#include "core/environment.h"
#include "core/keybind_settings.h"
#include "file_secure_store.h"
#include "identity/identity_client.h"
#include "moved_clock.h"
#include "platform/memory_secure_store.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void signUpWhenReady(identity::IdentityClient& client) {
    const QString email = qEnvironmentVariable("LUMIQUILL_TEST_EMAIL");
    const QString password = qEnvironmentVariable("LUMIQUILL_TEST_PASSWORD");
    if (email.isEmpty())
        return;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(
        &client, &identity::IdentityClient::changed, &client, [&client, email, password, once] {
            if (!client.isReady())
                return;
            QObject::disconnect(*once);
            client.signUp(email, password, &client, [&client](const auto& result) {
                say(result.ok() && client.isSignedIn() ? "E2E signed in" : "E2E sign-up failed");
            });
        });
}

// A keyring whose prompt the user refused: what is written stays in this process.
class RefusedKeyring : public MemorySecureStore {
public:
    bool keepsForThisRunOnly() const override { return true; }
};

// Commands from the test on standard input, one per line.
void readCommands() {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, buffer] {
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            notifier->setEnabled(false);
            return;
        }
        buffer->append(chunk, int(n));
        qsizetype end;
        while ((end = buffer->indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer->left(end));
            buffer->remove(0, end + 1);
            if (line.startsWith(QLatin1String("keybind ")))
                saveKeybind(line.mid(8));
        }
    });
}

} // namespace

int main(int argc, char* argv[]) {
    const QByteArray env = qgetenv("LUMIQUILL_TEST_ENV");
    if (!env.isEmpty())
        Environment::loadForTesting(env);
    StartHooks hooks;
    hooks.secureStore = []() -> std::shared_ptr<SecureStore> {
        if (qEnvironmentVariableIsSet("LUMIQUILL_TEST_KEYRING_REFUSED"))
            return std::make_shared<RefusedKeyring>();
        if (const QString file = qEnvironmentVariable("LUMIQUILL_TEST_KEYRING_FILE"); !file.isEmpty())
            return std::make_shared<FileSecureStore>(file);
        return std::make_shared<MemorySecureStore>();
    };
    hooks.identityCreated = [](identity::IdentityClient& client) {
        signUpWhenReady(client);
        readCommands();
    };
    hooks.outboxRetryMilliseconds = qEnvironmentVariableIntValue("LUMIQUILL_TEST_OUTBOX_RETRY_MS");
    const MovedClock clock =
        MovedClock::bySeconds(qEnvironmentVariable("LUMIQUILL_TEST_CLOCK_OFFSET_SECONDS").toLongLong());
    hooks.clock = &clock;
    return runLumiquill(argc, argv, hooks);
}
