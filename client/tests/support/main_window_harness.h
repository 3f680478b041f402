#pragma once

#include "app/app_main.h"
#include "app/main_window_context.h"
#include "app/my_app.h"
#include "app/restart_widget.h"
#include "app/tab_frame.h"
#include "fake_clipboard.h"
#include "fake_global_hotkey_service.h"
#include "fake_window_service.h"
#include "identity/identity_client.h"
#include "ui/message_bar.h"
#include "ui/navigation_stack.h"

#include <memory>
#include <optional>

// The main window tree as the program builds it (its ScreenContext, MyApp, the main layout with its
// tabs) on fakes of the platform services, around the test's identity client. Built at once and not
// shown, so that a test can watch it from the start; show() gives it the size the tests use. For tests
// that link the app library.
struct MainWindowHarness {
    // `tab`: the tab the layout opens on; the current one when not given. `clock`: the screens' clock, the
    // system's when not given; it must outlive the harness.
    explicit MainWindowHarness(identity::IdentityClient& client, std::optional<int> tab = std::nullopt,
                               const Clock* clock = nullptr)
        : screens(client, MainWindowContext::restServices(), clock) {
        if (tab) {
            tabController().setIndex(*tab);
        }
        const MyAppServices services{&hotkeys, &windows, &clipboard, nullptr, [this](QWidget* parent) {
                                         return mainHomeView(screens.context(), parent);
                                     }};
        root = std::make_unique<RestartWidget>(
            [services](QWidget* parent) { return buildMainWindowTree(services, parent); });
    }

    void show() {
        root->resize(1280, 800);
        root->show();
    }

    // The window's top-level navigation stack; its first page is the main layout.
    ui::NavigationStack* top() const { return root->findChild<ui::NavigationStack*>(); }
    Layout* layout() const { return top() ? qobject_cast<Layout*>(top()->page(0)) : nullptr; }
    // The first page of tab `index` as a T; null while the layout is not built or the page is another.
    template <typename T>
    T* tabPage(int index) const {
        Layout* tabs = layout();
        return tabs ? qobject_cast<T*>(tabs->tabStack(index)->page(0)) : nullptr;
    }
    // The text of the window's message bar while it shows one.
    QString message() const {
        const auto* bar = ui::MessageBarManager::find(root.get());
        return bar && bar->isShowing() ? bar->text() : QString();
    }

    MainWindowContext screens;
    FakeGlobalHotkeyService hotkeys;
    FakeWindowService windows;
    FakeClipboard clipboard;
    std::unique_ptr<RestartWidget> root;
};
