/*
 * Turns the parts of a Qt key event into words for a key combination. modifiersDown merges the
 * event's modifier flags with the pressed key, and modifierWords lists the result in a fixed
 * order. keyLabel names the key itself, trying the most specific rule first, and uses
 * isModifierKey so that a modifier does not get a label from the event's text. The functions keep
 * no state, so the caller passes everything in on each call.
 */
#include "core/keyboard_state.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <utility>

namespace KeyboardState {

namespace {

// Qt reports Shift+Tab as Key_Backtab and the keypad's Enter apart from Return, so both pairs
// share one label. The array size must match the number of entries: a surplus slot would hold a
// null name.
constexpr std::array<std::pair<int, const char*>, 25> kNamedKeys{{
    {Qt::Key_Escape, "Escape"},
    {Qt::Key_Tab, "Tab"},
    {Qt::Key_Backtab, "Tab"},
    {Qt::Key_Backspace, "Backspace"},
    {Qt::Key_Return, "Enter"},
    {Qt::Key_Enter, "Enter"},
    {Qt::Key_Insert, "Insert"},
    {Qt::Key_Delete, "Delete"},
    {Qt::Key_Pause, "Pause"},
    {Qt::Key_Print, "Print Screen"},
    {Qt::Key_SysReq, "System Request"},
    {Qt::Key_Clear, "Clear"},
    {Qt::Key_Home, "Home"},
    {Qt::Key_End, "End"},
    {Qt::Key_Left, "Arrow Left"},
    {Qt::Key_Up, "Arrow Up"},
    {Qt::Key_Right, "Arrow Right"},
    {Qt::Key_Down, "Arrow Down"},
    {Qt::Key_PageUp, "Page Up"},
    {Qt::Key_PageDown, "Page Down"},
    {Qt::Key_CapsLock, "Caps Lock"},
    {Qt::Key_NumLock, "Num Lock"},
    {Qt::Key_ScrollLock, "Scroll Lock"},
    {Qt::Key_Menu, "Context Menu"},
    {Qt::Key_Help, "Help"},
}};

// all_of is true for an empty text, hence the separate check. Control characters, such as the one
// Ctrl+A may produce, fail it.
bool isPrintable(const QString& text) {
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

} // namespace

ModifiersDown modifiersDown(Qt::KeyboardModifiers modifiers, int key) {
    ModifiersDown down;
    down.ctrl = modifiers.testFlag(Qt::ControlModifier) || key == Qt::Key_Control;
    down.alt = modifiers.testFlag(Qt::AltModifier) || key == Qt::Key_Alt || key == Qt::Key_AltGr;
    down.meta = modifiers.testFlag(Qt::MetaModifier) || key == Qt::Key_Meta || key == Qt::Key_Super_L ||
                key == Qt::Key_Super_R;
    down.shift = modifiers.testFlag(Qt::ShiftModifier) || key == Qt::Key_Shift;
    return down;
}

QStringList modifierWords(const ModifiersDown& down) {
    QStringList words;
    if (down.ctrl)
        words << QStringLiteral("Ctrl");
    if (down.alt)
        words << QStringLiteral("Alt");
    if (down.meta)
        words << QStringLiteral("Meta");
    if (down.shift)
        words << QStringLiteral("Shift");
    return words;
}

// The codes are those modifiersDown looks for, so keep both in step when adding one.
bool isModifierKey(int key) {
    // Qt has one code for left and right Shift, Control and Alt; a right Alt that acts as AltGr and
    // the Super keys (Meta on X11) have codes of their own.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

QString keyLabel(int key, const QString& text) {
    if (key == Qt::Key_Space)
        return QStringLiteral(" ");
    // Function key codes are consecutive: Key_F5 lies 4 above Key_F1, which gives "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    for (const auto& [code, name] : kNamedKeys) {
        if (code == key)
            return QString::fromLatin1(name);
    }
    // Qt codes a printable key as its upper-case character.
    if (key > 0x20 && key <= 0xffff && QChar(key).isPrint())
        return QString(QChar(key).toUpper());
    // Reached when the code itself has no printable character; the event's text then serves as the
    // label.
    if (!isModifierKey(key) && isPrintable(text))
        return text;
    return {};
}

} // namespace KeyboardState
