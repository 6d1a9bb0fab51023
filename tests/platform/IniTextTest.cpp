// The settings file's text: values read as Windows' settings files are, and
// a value set with every other line kept as it was.
#include "platform/IniText.h"

#include <gtest/gtest.h>

namespace {

// Checks helpers that work on the whole settings text as a string: IniValue and IniSectionLines
// read it, and the With and Without functions return a changed copy, so no file is touched.
// Section and name are matched in any case. WithIniValue keeps one value per name by rewriting the
// first line found, while WithIniLineAdded and WithoutIniLine serve sections where a name may
// repeat.
TEST(IniText, AValueIsReadFromItsOwnSectionInAnyCase)
{
    const std::string text =
        "\xEF\xBB\xBF; a comment\r\n[PassThrough]\r\nFnKey=ralt\r\nProgram=game.exe\r\n"
        "[ options ]\r\n  fnkey =  rctrl  \r\nFnKey=capslock\r\n#NormalHotkeys=on\r\n";
    const struct {
        const char* section;
        const char* name;
        bool found;
        const char* value;
    } cases[] = {
        {"Options", "FnKey", true, "rctrl"},         // trimmed; the first of two counts
        {"OPTIONS", "FNKEY", true, "rctrl"},
        {"PassThrough", "FnKey", true, "ralt"},      // each section its own
        {"PassThrough", "Program", true, "game.exe"},
        {"Options", "NormalHotkeys", false, ""},     // a comment is no value
        {"Missing", "FnKey", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.name);
        std::string value;
        // A miss returns false and leaves the value empty, which the next check relies on.
        EXPECT_EQ(IniValue(text, c.section, c.name, value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

// Rewriting replaces the whole line, so the indent and the trailing "; old" go with the old value.
// Added lines take the line ending the text already uses: \n in the text with bare \n, \r\n in an
// empty one.
TEST(IniText, SettingAValueKeepsEveryOtherLineAsItWas)
{
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"a new file", "", "[Options]\r\nFnKey=apps\r\n"},
        {"rewritten in place", "; mine\r\n[Options]\r\n FnKey = rctrl ; old\r\nOther=1\r\n",
         "; mine\r\n[Options]\r\nFnKey=apps\r\nOther=1\r\n"},
        {"added at the end of its section, before a blank line and the next section",
         "[Options]\r\nNormalHotkeys=on\r\n\r\n[PassThrough]\r\nProgram=a.exe\r\n",
         "[Options]\r\nNormalHotkeys=on\r\nFnKey=apps\r\n\r\n[PassThrough]\r\nProgram=a.exe\r\n"},
        {"a new section after what is there, the last line ended first", "[PassThrough]\nFullScreen=on",
         "[PassThrough]\nFullScreen=on\n[Options]\nFnKey=apps\n"},
        {"a byte order mark and unknown lines kept",
         "\xEF\xBB\xBF[Options]\r\nstray text\r\nFnKey=none\r\n", "\xEF\xBB\xBF[Options]\r\nstray text\r\nFnKey=apps\r\n"},
        {"a second section of the same name left alone", "[Options]\r\n[Other]\r\n[Options]\r\nFnKey=x\r\n",
         "[Options]\r\nFnKey=apps\r\n[Other]\r\n[Options]\r\nFnKey=x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string after = WithIniValue(c.before, "Options", "FnKey", "apps");
        EXPECT_EQ(after, c.after);
        // Reading the result back shows that the line written is the one IniValue finds first,
        // even where a later section of the same name holds another value.
        std::string value;
        EXPECT_TRUE(IniValue(after, "Options", "FnKey", value));
        EXPECT_EQ(value, "apps");
    }
}

// A section of many lines of one name (one program each): listed with
// their numbers, one added or taken away with every other line kept.
TEST(IniText, LinesOfOneNameAreListedAddedAndTakenAwayWithTheRestKept)
{
    const std::string text = "; mine\r\n[PassThrough]\r\nProgram=mstsc.exe\r\n# off for now\r\n"
                             "FullScreen=off\r\nnonsense\r\nProgram=Game.exe\r\n\r\n[Options]\r\nFnKey=apps\r\n";
    const std::vector<IniLine> lines = IniSectionLines(text, "passthrough");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Number, 3);
    EXPECT_EQ(lines[0].Value, "mstsc.exe");
    EXPECT_FALSE(lines[2].HasValue) << "no name and value";
    EXPECT_EQ(lines[2].Number, 6);
    EXPECT_EQ(lines[2].Text, "nonsense");

    // Name and value must both match, in any case, so the other Program line stays.
    EXPECT_EQ(WithoutIniLine(text, "PassThrough", "program", "GAME.EXE"),
              "; mine\r\n[PassThrough]\r\nProgram=mstsc.exe\r\n# off for now\r\nFullScreen=off\r\nnonsense\r\n\r\n"
              "[Options]\r\nFnKey=apps\r\n");
    // The new line goes after the section's last filled line and before the blank one, and the
    // existing Program lines are kept, not replaced.
    EXPECT_EQ(WithIniLineAdded(text, "PassThrough", "Program", "vm.exe"),
              "; mine\r\n[PassThrough]\r\nProgram=mstsc.exe\r\n# off for now\r\nFullScreen=off\r\nnonsense\r\n"
              "Program=Game.exe\r\nProgram=vm.exe\r\n\r\n[Options]\r\nFnKey=apps\r\n");
    EXPECT_EQ(WithIniLineAdded("", "PassThrough", "Program", "vm.exe"), "[PassThrough]\r\nProgram=vm.exe\r\n");
    EXPECT_EQ(WithoutIniLine("[Options]\r\nProgram=vm.exe\r\n", "PassThrough", "Program", "vm.exe"),
              "[Options]\r\nProgram=vm.exe\r\n") << "another section's line is not this one's";
}

}  // namespace
