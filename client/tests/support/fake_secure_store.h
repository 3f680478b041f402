#pragma once

#include "platform/memory_secure_store.h"

// The in-memory store is the fake: it completes through the event loop, as the keyring does.
using FakeSecureStore = MemorySecureStore;
