/*
 * Turns a command line into one of two conversions, table to text or text to table, and answers
 * with an exit code. RunTableTextCommand picks the direction from the first word and the number of
 * arguments; each direction does its checks first and touches its target only in its last step, so
 * a refusal leaves the target alone. Files are reached through the callbacks of TableTextFiles,
 * where an empty string means success and anything else is the reason for the failure. Refusals
 * and warnings are appended to err, and exported text goes to out only when no target file is
 * named.
 */
#include "tabletool/TableTextCommand.h"

#include "table/TableCodec.h"
#include "table/TableText.h"

#include <cctype>
#include <cstring>
#include <memory>

const char* const TableTextUsage =
    "usage: HotkeyTable export Hotkey.tbl [FILE]   the table as text, to FILE or the screen\n"
    "       HotkeyTable import FILE Hotkey.tbl     the text in FILE becomes the table\n";

namespace {

const char* const TableFileName = "Hotkey.tbl";
const char* const NothingWritten = " Nothing was written.\n";

// A reason as the end of a sentence: the system's own words may bring
// their period along.
std::string Sentence(const std::string& reason)
{
    // The empty test comes first because back() on an empty string is undefined. "Access is
    // denied." stays as it is, "Access is denied" gets its period.
    return !reason.empty() && reason.back() == '.' ? reason : reason + ".";
}

std::string FileNameOf(const std::string& path)
{
    // Both separators count, so "C:\keys/Hotkey.tbl" gives "Hotkey.tbl". A path that ends in a
    // separator gives an empty name, which matches no table.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, and a char above 0x7F is
        // negative where char is signed; hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool NamedAsTable(const std::string& path)
{
    return SameNameIgnoringCase(FileNameOf(path), TableFileName);
}

TableLoadOutcome Decode(const std::string& bytes, HotkeyTable& table)
{
    return DecodeHotkeyTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), table);
}

// A table file begins with its count of normal hotkeys (0 to 95) as four
// bytes, three of them zero: no text has those.
bool HoldsTable(const std::string& bytes)
{
    auto table = std::make_unique<HotkeyTable>();
    const TableLoadOutcome outcome = Decode(bytes, *table);
    // Repaired counts as well, so a damaged table is still protected from an export and still
    // refused as import text. The decoded table itself is thrown away.
    return bytes.size() >= 4 && (outcome == TableLoadOutcome::Clean || outcome == TableLoadOutcome::Repaired);
}

bool StartsAsTableText(const std::string& bytes)
{
    // Skips a UTF-8 byte order mark in front of the format line. start is 3 only when those three
    // bytes are there, so it never lies beyond the end, and compare simply finds a shorter text
    // unequal.
    const size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    return bytes.compare(start, std::strlen(TableTextFormatLine), TableTextFormatLine) == 0;
}

std::string NotATableReason(const std::string& path, const std::string& bytes)
{
    if (StartsAsTableText(bytes))
        return path + " is table text, not a table file: import is the other direction (HotkeyTable import " +
               path + " Hotkey.tbl).";
    return path + " is not a table file (its first four bytes do not give a count of 0 to 95 normal hotkeys).";
}

// An export writes text; a table in its way is the user's, never replaced.
std::string TargetRefusal(const std::string& path, const TableTextFiles& files)
{
    // The name is checked before the content, so Hotkey.tbl is refused even where no such file
    // exists yet or it cannot be read.
    if (NamedAsTable(path))
        return "will not write text over " + path +
               ": that is the name of the table file. Export to a text file such as keys.txt.";
    std::string bytes;
    // A target that cannot be read counts as free, because a file that does not exist yet is the
    // usual case; a real obstacle shows up when the text is written.
    if (files.Read(path, bytes).empty() && HoldsTable(bytes))
        return "will not write text over " + path + ": it holds a table.";
    return "";
}

// Expects args[1] to be the table and args[2], if there, the target; RunTableTextCommand has
// already checked the count.
int Export(const std::vector<std::string>& args, const TableTextFiles& files, std::string& out, std::string& err)
{
    const std::string& tablePath = args[1];
    const bool toFile = args.size() == 3;
    if (toFile) {
        const std::string refusal = TargetRefusal(args[2], files);
        if (!refusal.empty()) {
            err += refusal + NothingWritten;
            return CommandRefused;
        }
    }
    std::string bytes;
    const std::string readFailure = files.Read(tablePath, bytes);
    if (!readFailure.empty()) {
        err += "cannot read " + tablePath + ": " + Sentence(readFailure) + NothingWritten;
        return CommandRefused;
    }
    auto table = std::make_unique<HotkeyTable>();
    const TableLoadOutcome outcome = Decode(bytes, *table);
    if (outcome == TableLoadOutcome::Rejected) {
        err += NotATableReason(tablePath, bytes) + NothingWritten;
        return CommandRefused;
    }
    // A repaired table is only warned about: the export goes on and can still end with
    // CommandDone.
    if (outcome == TableLoadOutcome::Repaired)
        err += "warning: " + tablePath + " is damaged; it was exported as the program would repair it when loading\n";
    const std::string text = FormatTableText(*table, files.CodePage);
    if (!toFile) {
        out += text;
        return CommandDone;
    }
    const std::string writeFailure = files.Write(args[2], text);
    if (!writeFailure.empty()) {
        err += "cannot write " + args[2] + ": " + Sentence(writeFailure) + NothingWritten;
        return CommandRefused;
    }
    return CommandDone;
}

int Import(const std::vector<std::string>& args, const TableTextFiles& files, std::string& err)
{
    const std::string& textPath = args[1];
    const std::string& tablePath = args[2];
    std::string text;
    const std::string readFailure = files.Read(textPath, text);
    if (!readFailure.empty()) {
        err += "cannot read " + textPath + ": " + Sentence(readFailure) + NothingWritten;
        return CommandRefused;
    }
    // Name and content are both asked: a table kept under another name is caught by its bytes, and
    // Hotkey.tbl is refused by its name even if its bytes do not decode.
    if (NamedAsTable(textPath) || HoldsTable(text)) {
        err += textPath + " is a table file, not text: export is the other direction (HotkeyTable export " +
               textPath + " keys.txt)." + NothingWritten;
        return CommandRefused;
    }
    // The program reads only this name: a table under another name would
    // never be used.
    if (!NamedAsTable(tablePath)) {
        err += "the table to write must be a file named Hotkey.tbl, not " + tablePath + "\n";
        return CommandRefused;
    }
    // Asked before parsing, so a user whose program is running hears of that first and not of
    // errors in the text.
    if (files.ProgramRuns(tablePath)) {
        err += "Hotkey.exe is running from that folder and would write its own table over this one when it ends: "
               "end it first (the close button at the top right of its window), then import again. Nothing was "
               "written.\n";
        return CommandRefused;
    }
    auto table = std::make_unique<HotkeyTable>();
    std::vector<std::string> errors;
    // The text is parsed into a fresh table, so errors cost nothing on disk, and all the errors
    // the parser collected are listed, each with the file's name in front.
    if (!ParseTableText(text, *table, errors, files.CodePage)) {
        for (const std::string& error : errors)
            err += textPath + ": " + error + "\n";
        err += "Nothing was written: " + tablePath + " is as it was.\n";
        return CommandRefused;
    }
    std::string before;
    // Only whether the read succeeds matters here; the bytes are not used. It has to run before
    // SaveTable, since it decides what the failure message may claim about the old file.
    const bool tableThere = files.Read(tablePath, before).empty();
    const std::string failure = files.SaveTable(tablePath, *table);
    if (!failure.empty()) {
        // Only a table that is there can be as it was.
        err += "cannot write " + tablePath + ": " + Sentence(failure) +
               (tableThere ? " It is as it was.\n" : NothingWritten);
        return CommandRefused;
    }
    return CommandDone;
}

} // namespace

int RunTableTextCommand(const std::vector<std::string>& args, const TableTextFiles& files, std::string& out,
                        std::string& err)
{
    // The empty test guards args[0]. A known command with a wrong number of arguments falls
    // through to the usage text, like an unknown one.
    if (!args.empty() && args[0] == "export" && (args.size() == 2 || args.size() == 3))
        return Export(args, files, out, err);
    if (!args.empty() && args[0] == "import" && args.size() == 3)
        return Import(args, files, err);
    err += TableTextUsage;
    return CommandUsage;
}
