#pragma once

#include "service/backend.h"

#include <QString>
#include <cstdio>

class Clock;
namespace identity {
class IdentityClient;
}

// `lumiquill --sync-notes DIR`: one sync of the signed-in user's highlights into DIR without a window,
// for people who sync from a script or a timer. Waits for the identity client to load this device's
// session, syncs, writes one line (to `out` on success, to `err` otherwise) and returns the exit code:
// 0 synced, 1 the sync failed, 2 nobody is signed in on this device.
// Runs the event loop of the QCoreApplication that must exist; `identity` must not be started yet.
int runNotesSyncCommand(const QString& folder, identity::IdentityClient& identity, Backend::Services services,
                        const Clock& clock, std::FILE* out = stdout, std::FILE* err = stderr);
