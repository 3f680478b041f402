/*
 * Runs one notes sync from the command line and returns its result as the process exit code. It
 * starts the identity client, enters the event loop and waits until the session is known. Then it
 * either reports why it cannot sync or starts the sync, whose callback prints the outcome and ends
 * the loop.
 */
#include "app/notes_sync_command.h"

#include "app/identity_tokens.h"
#include "identity/identity_client.h"
#include "notes/notes_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

using lumiquill::notes::NotesSync;
using lumiquill::notes::SyncOutcome;
using lumiquill::notes::SyncScope;

namespace {

enum ExitCode { Synced = 0, Failed = 1, SignedOut = 2 };

void printLine(std::FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", qUtf8Printable(line));
    std::fflush(stream);
}

} // namespace

int runNotesSyncCommand(const QString& folder, identity::IdentityClient& identity, Backend::Services services,
                        const Clock& clock, std::FILE* out, std::FILE* err) {
    if (folder.isEmpty()) {
        printLine(err, QStringLiteral("Lumiquill: --sync-notes needs a folder."));
        return Failed;
    }
    IdentityTokens tokens(identity);
    Backend backend(services, tokens);
    NotesSync sync(backend, clock);
    // Stays the result if the loop is ended before any outcome is known.
    int exitCode = Failed;
    bool started = false;
    auto startOnceReady = [&] {
        // The identity client can report several changes, and the timer below calls this as well;
        // the flag lets one call through.
        if (started || !identity.isReady()) {
            return;
        }
        started = true;
        const identity::User* user = identity.user();
        if (!identity.isSignedIn() || !user || user->id.isEmpty()) {
            const QString why = identity.isUnreachable()
                                    ? QStringLiteral("the sign-in service could not be reached")
                                    : QStringLiteral("nobody is signed in; open Lumiquill and sign in first");
            printLine(err, QStringLiteral("Lumiquill: cannot sync notes: ") + why + QLatin1Char('.'));
            // An unreachable service counts as a failure, so SignedOut is returned only when the
            // service was not reported unreachable.
            exitCode = identity.isUnreachable() ? Failed : SignedOut;
            QCoreApplication::exit(exitCode);
            return;
        }
        sync.start(QDir::cleanPath(folder), user->id, SyncScope::Changes, [&](const SyncOutcome& outcome) {
            printLine(outcome.ok ? out : err,
                      outcome.ok ? QStringLiteral("Lumiquill: notes synced into %1: %2")
                                       .arg(QDir::toNativeSeparators(folder), outcome.message)
                                 : QStringLiteral("Lumiquill: notes sync failed: ") + outcome.message);
            exitCode = outcome.ok ? Synced : Failed;
            QCoreApplication::exit(exitCode);
        });
    };
    QObject::connect(&identity, &identity::IdentityClient::changed, &sync, startOnceReady);
    identity.start();
    // Covers a client that is ready without a further change signal. The lambdas hold this
    // function's locals by reference, which stay alive because exec() blocks here until the loop
    // ends.
    QTimer::singleShot(0, &sync, startOnceReady);
    QCoreApplication::exec();
    return exitCode;
}
