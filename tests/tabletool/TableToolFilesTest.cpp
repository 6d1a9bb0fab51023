// The Linux build's own file side of HotkeyTable on real files: a folder,
// a missing folder and a read-only table each refused with its own reason.
#include "table/TableText.h"
#include "tabletool/TableFileAccess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Runs the same commands through RealTableTextFiles on a new folder under /tmp for each test.
// SetUp fills the folder with a one-hotkey keys.txt and a subfolder, and TearDown removes it with
// whatever the test left there. No table exists at the start, so a test first imports keys.txt to
// get one, then checks the result code, the message and the files on disk.
class TableToolFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/hotkey-tool-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Mixed case on purpose: the export test expects the same hotkey back as Fn+1, Restore and
        // on. The temporary stream closes at the end of the statement, so the file is complete
        // before a command reads it.
        std::ofstream(dir_ + "/keys.txt") << TableTextFormatLine << "\nFN 95  fn+1  restore  -  ON\n";
        mkdir((dir_ + "/folder").c_str(), 0755);
    }
    // The path reaches the shell unquoted, which works because the pattern has no spaces or
    // special characters.
    void TearDown() override { std::system(("chmod -R u+w " + dir_ + " && rm -rf " + dir_).c_str()); }

    int Run(const std::vector<std::string>& args)
    {
        out_.clear();
        err_.clear();
        return RunTableTextCommand(args, RealTableTextFiles(), out_, err_);
    }

    std::string dir_, out_, err_;
};

TEST_F(TableToolFiles, EachEdgeIsRefusedWithItsOwnReason)
{
    const std::string d = dir_ + "/";
    ASSERT_EQ(Run({"import", d + "keys.txt", d + "Hotkey.tbl"}), 0) << err_;
    // Reading is still allowed, so the export case below gets as far as its target, while the
    // import onto this table must fail.
    chmod((d + "Hotkey.tbl").c_str(), 0444);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"export", d + "folder"}, "cannot read " + d + "folder: it is a folder."},
        {{"import", d + "folder", d + "Hotkey.tbl"}, "cannot read " + d + "folder: it is a folder."},
        {{"export", d + "Hotkey.tbl", d + "folder"}, "cannot write " + d + "folder: it is a folder."},
        {{"import", d + "keys.txt", d + "missing/Hotkey.tbl"},
         "cannot write " + d + "missing/Hotkey.tbl: the folder " + d + "missing/ does not exist. Nothing was written.\n"},
        {{"import", d + "keys.txt", d + "Hotkey.tbl"},
         "cannot write " + d + "Hotkey.tbl: it is read-only. It is as it was.\n"},
        {{"export", d + "nothing.tbl"}, "cannot read " + d + "nothing.tbl: it does not exist. Nothing was written.\n"},
        {{"import", d + "nothing.txt", d + "Hotkey.tbl"},
         "cannot read " + d + "nothing.txt: it does not exist. Nothing was written.\n"},
    };
    // The cases share one folder, so they rely on each refusal leaving the table and keys.txt
    // unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), 1) << c.message;
        EXPECT_EQ(err_.find(c.message), 0u) << err_;
    }
}

TEST_F(TableToolFiles, AnExportReplacesItsTextWhole)
{
    const std::string d = dir_ + "/";
    ASSERT_EQ(Run({"import", d + "keys.txt", d + "Hotkey.tbl"}), 0) << err_;
    // Longer than the new text, so a write that did not cut the file first would leave the old
    // tail behind.
    std::ofstream(d + "out.txt") << "an older and much longer text than the export will be, to be replaced whole\n";
    ASSERT_EQ(Run({"export", d + "Hotkey.tbl", d + "out.txt"}), 0) << err_;
    std::ifstream in(d + "out.txt");
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("fn 95      Fn+1                      Restore                   -          on\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("older"), std::string::npos);
    // No temporary file may stay beside the finished text; access gives 0 only if it is there.
    EXPECT_NE(access((d + "out.txt.tmp").c_str(), F_OK), 0);
}

} // namespace
