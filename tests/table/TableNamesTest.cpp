/*
 * Checks the lookups that turn stored codes into display text, and the predicates that tell which
 * codes are defined. The name tests walk tables of code and expected string, compared by content,
 * so an undefined code has to give an empty string and not a null pointer. NormalHotkeyCaption
 * joins both kinds of lookup: a modifier prefix, then a key name or a number.
 */
#include "table/HotkeyTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    unsigned code;
    const char* name;
};

TEST(KeyName, NamesScanCodesAndIsEmptyOutsideTheTable)
{
    // Codes 40, 84 and 86 are gaps between named keys, and 89 lies just past F12 at 88. 0xFFFFFFFF
    // would index far outside a table that is read without a bound check.
    const NameCase cases[] = {
        {0, ""},       {1, "Esc"},    {14, "BackSpace"}, {40, ""},
        {41, "`"},     {43, "\\"},    {58, "Caps Lock"}, {68, "F10"},
        {70, "Scrn Lock"}, {79, "END"}, {84, ""},        {86, ""},
        {87, "F11"},   {88, "F12"},   {89, ""},          {255, ""},
        {0xFFFFFFFFu, ""},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(c.name, KeyName(c.code)) << "scan code " << c.code;
}

TEST(KeyName, GraveAccentAndBackslashAreSingleBytes)
{
    EXPECT_EQ(std::string(1, '\x60'), KeyName(41));
    EXPECT_EQ(std::string(1, '\x5C'), KeyName(43));
}

TEST(ActionName, NamesActionsAndLeavesUnassignedCodesEmpty)
{
    const NameCase cases[] = {
        {0, "None"},
        {1, "Move Window To Left"},
        {8, "Extend Window From Below"},
        {12, "Shrink Window From Below"},
        {13, "Minimize Window"},
        {21, "Run Browser"},
        {31, "Run Program"},
        {32, ""},
        {255, ""},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(c.name, ActionName(c.code)) << "action " << c.code;
    for (unsigned code = 22; code <= 30; ++code)
        EXPECT_STREQ("", ActionName(code)) << "action " << code;
}

TEST(ModifierPrefix, OnePrefixPerCodeAndNoneForOtherValues)
{
    // Combinations have codes of their own and are not sums of flags, so 3 gives no prefix. 256 +
    // ModCtrl would pass for ModCtrl if the code were cut to eight bits.
    const NameCase cases[] = {
        {ModCtrl, "Ctrl+"},          {ModAlt, "Alt+"},
        {ModShift, "Shift+"},        {ModCtrlAlt, "Ctrl+Alt+"},
        {ModAltShift, "Alt+Shift+"}, {ModCtrlShift, "Ctrl+Shift+"},
        {ModCtrlAltShift, "Ctrl+Alt+Shift+"},
        {0, ""}, {3, ""}, {5, ""}, {128, ""}, {255, ""}, {256 + ModCtrl, ""},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(c.name, ModifierPrefix(c.code)) << "modifier " << c.code;
}

// A key the list has no name for still reads as a key, the way the table
// text writes it, and modifiers being typed read as a prefix.
TEST(NormalHotkeyCaption, NamesTheKeyOrItsScanCode)
{
    // Scan code 0 leaves the bare prefix and does not read as "#0".
    const struct {
        unsigned modifier, scanCode;
        const char* caption;
    } cases[] = {
        {ModCtrlAlt, 77, "Ctrl+Alt+Right"},
        {ModShift, 88, "Shift+F12"},
        {ModCtrl, 86, "Ctrl+#86"},   // a gap in the names
        {ModAlt, 200, "Alt+#200"},   // beyond them
        {ModCtrlAlt, 0, "Ctrl+Alt+"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalHotkeyCaption(c.modifier, c.scanCode), c.caption);
}

TEST(CodeChecks, AcceptExactlyTheDefinedCodes)
{
    // Running up to 299 also covers values that do not fit a byte.
    for (unsigned code = 0; code < 300; ++code) {
        bool modifier = code == 1 || code == 2 || code == 4 || code == 8 || code == 16 ||
                        code == 32 || code == 64;
        EXPECT_EQ(modifier, IsModifierCode(code)) << code;
        EXPECT_EQ(code <= 21 || code == 31, IsActionCode(code)) << code;
        EXPECT_EQ(code >= 1 && code <= 12, IsStepAction(code)) << code;
    }
}

} // namespace
