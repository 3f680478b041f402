#pragma once

// Whether the desktop program starts, in the background, when the user logs in to the desktop.
class LoginStartup {
public:
    virtual ~LoginStartup() = default;
    virtual bool isEnabled() const = 0;
    // Turns starting at login on or off; false when that could not be stored (isEnabled() then still
    // tells the state that holds).
    virtual bool setEnabled(bool enabled) = 0;
};
