// Paths as the program keeps them (UTF-8) and hands them to the system
// (UTF-16), and the ANSI text under which a chosen file goes into the table.
#include "platform/FilePaths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(FilePathsTest, AnyFolderNameSurvivesTheWayToTheSystemAndBack)
{
    const std::string path = std::string("C:\\") + NonAnsiFolderName + "\\Hotkey.exe";
    const std::wstring wide = WidePath(path);
    EXPECT_EQ(wide, L"C:\\Программы \u10E5\\Hotkey.exe");
    EXPECT_EQ(Utf8Path(wide), path);
    EXPECT_EQ(WidePath(""), L"");
}

TEST(FilePathsTest, ATableTextIsThePathItselfElseItsShortNameElseNothing)
{
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "with UTF-8 as the ANSI code page every path is written as it is";
    const std::string folder = std::string("C:\\") + NonAnsiFolderName + "\\";
    const ShortPathNames shortNames({{folder + "chess.exe", "C:\\PROGRA~1\\chess.exe"},
                                     {folder + "mirror.exe", folder + "mirror.exe"},
                                     {"C:\\Tools\\edit.exe", "C:\\TOOLS\\EDIT~9.EXE"}});
    const struct {
        std::string path;
        bool stored;
        std::string text;
    } cases[] = {
        {"C:\\Tools\\edit.exe", true, "C:\\Tools\\edit.exe"},           // written as it is, never shortened
        {folder + "chess.exe", true, "C:\\PROGRA~1\\chess.exe"},         // the volume's short name
        {folder + "go.exe", false, ""},                                  // no short name on this volume
        {folder + "mirror.exe", false, ""},                              // short names switched off: the long one back
        {"", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const AnsiPathText stored = StoredPathText(c.path);
        EXPECT_EQ(stored.Stored, c.stored);
        EXPECT_EQ(stored.Text, c.text);
    }
}

}  // namespace
