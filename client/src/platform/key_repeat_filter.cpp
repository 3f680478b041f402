/*
 * Remembers for each key code whether it is down and when it was released, and judges the next
 * press by that.
 */
#include "platform/key_repeat_filter.h"

bool KeyRepeatFilter::press(uint8_t keycode, uint32_t time) {
    KeyState& key = keys[keycode];
    // A release at 500 and a press at 500 make a repeat; a press at 501 is new.
    const bool repeat = key.down || (key.released && key.releaseTime == time);
    key.down = true;
    key.released = false;
    return !repeat;
}

void KeyRepeatFilter::release(uint8_t keycode, uint32_t time) {
    KeyState& key = keys[keycode];
    key.down = false;
    key.released = true;
    key.releaseTime = time;
}
