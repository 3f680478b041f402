#pragma once

#include "core/login_startup.h"

// Starting at login as a flag; `failing` makes every change fail, as an unwritable folder would.
class FakeLoginStartup final : public LoginStartup {
public:
    bool enabled = false;
    bool failing = false;
    int changes = 0;

    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool on) override {
        ++changes;
        if (failing)
            return false;
        enabled = on;
        return true;
    }
};
