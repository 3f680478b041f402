#pragma once

#include <QHash>
#include <cstdint>

// Tells a fresh press of a grabbed key from the auto-repeat of a held key, from the X events alone.
// Two forms of auto-repeat reach a client: plain X auto-repeat sends a release and a press with the
// same timestamp for every repeat; detectable auto-repeat (XKB) sends presses without releases.
// Both are recognised, so the filter works whatever the connection's XKB flags are.
class KeyRepeatFilter {
public:
    // True when this press is a new one, false when it repeats a key that is held down.
    bool press(uint8_t keycode, uint32_t time);
    void release(uint8_t keycode, uint32_t time);
    // Forget every key, e.g. after the grabs changed and a release may have gone elsewhere.
    void reset() { keys.clear(); }

private:
    struct KeyState {
        bool down = false;
        bool released = false;
        uint32_t releaseTime = 0;
    };
    QHash<uint8_t, KeyState> keys;
};
