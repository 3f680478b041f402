#pragma once

#include "platform/system_tray.h"

// A tray the test switches on and off; `menu` holds what the program put into it.
class FakeSystemTray final : public SystemTray {
public:
    bool available = true;
    bool shown = false;
    Menu menu;

    bool isAvailable() const override { return available; }
    void show(Menu m) override {
        shown = true;
        menu = std::move(m);
    }
};
