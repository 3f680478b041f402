#pragma once

#include "platform/clipboard.h"

// A clipboard whose content the test sets: a text, or nothing.
class FakeClipboard : public Clipboard {
public:
    std::optional<QString> readText() override {
        ++reads;
        return text;
    }

    std::optional<QString> text;
    int reads = 0;
};
