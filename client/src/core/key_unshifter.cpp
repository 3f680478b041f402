#include "core/key_unshifter.h"

namespace {

// The US layout's shifted digit row, indexed by digit.
constexpr char16_t kShiftedDigits[] = u")!@#$%^&*(";

} // namespace

int UsLayoutKeyUnshifter::unshiftedKey(int key, quint32, quint32, Qt::KeyboardModifiers modifiers) const {
    if (!modifiers.testFlag(Qt::ShiftModifier))
        return key;
    for (int digit = 0; digit < 10; ++digit)
        if (key == int(kShiftedDigits[digit]))
            return Qt::Key_0 + digit;
    return key;
}
