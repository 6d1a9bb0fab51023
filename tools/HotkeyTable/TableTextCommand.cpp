/*
 * Runs the tool's two commands, export and import, on file operations passed in by the caller, so
 * the logic here touches no file itself. Export decodes the table's bytes and formats them as
 * text; import parses text and saves the resulting table. Messages are collected in strings, and
 * the returned code tells done, refused and wrong usage apart.
 */
#include "tools/HotkeyTable/TableTextCommand.h"

#include "table/TableCodec.h"
#include "table/TableText.h"

#include <cctype>
#include <memory>

const char* const TableTextUsage =
    "usage: HotkeyTable export Hotkey.tbl [FILE]   the table as text, to FILE or the screen\n"
    "       HotkeyTable import FILE Hotkey.tbl     the text in FILE becomes the table\n";

namespace {

const char* const TableFileName = "Hotkey.tbl";

std::string FileNameOf(const std::string& path)
{
    // Both separators count on either build, so "a\Hotkey.tbl" and "a/Hotkey.tbl" each give
    // "Hotkey.tbl".
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast matters: tolower is undefined for negative values other than EOF, which a plain
        // char above 127 can become.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// What the program would make of a file that is not as it wrote it.
std::string DamageWarning(const std::string& path, TableLoadOutcome outcome)
{
    if (outcome == TableLoadOutcome::Rejected)
        return "warning: " + path +
               " is damaged (its count of normal hotkeys is impossible); the program would start with an empty "
               "table, and that is what was exported\n";
    if (outcome == TableLoadOutcome::Repaired)
        return "warning: " + path + " is damaged; it was exported as the program would repair it when loading\n";
    return "";
}

int Export(const std::vector<std::string>& args, const TableTextFiles& files, std::string& out, std::string& err)
{
    const std::string& tablePath = args[1];
    std::string bytes;
    if (!files.Read(tablePath, bytes)) {
        err += "cannot read " + tablePath + "\n";
        return CommandRefused;
    }
    auto table = std::make_unique<HotkeyTable>();
    // Decoding fills a table whatever the outcome, so a damaged file is still exported; the damage
    // shows only as a warning in err, and the result can still be CommandDone.
    const TableLoadOutcome outcome =
        DecodeHotkeyTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *table);
    err += DamageWarning(tablePath, outcome);
    const std::string text = FormatTableText(*table);
    // Two arguments are the command and the table, so the text goes to out; a third names the file
    // to write instead.
    if (args.size() == 2) {
        out += text;
        return CommandDone;
    }
    if (!files.Write(args[2], text)) {
        err += "cannot write " + args[2] + "\n";
        return CommandRefused;
    }
    return CommandDone;
}

int Import(const std::vector<std::string>& args, const TableTextFiles& files, std::string& err)
{
    const std::string& textPath = args[1];
    const std::string& tablePath = args[2];
    // The program reads only this name: a table under another name would
    // never be used.
    if (!SameNameIgnoringCase(FileNameOf(tablePath), TableFileName)) {
        err += "the table to write must be a file named Hotkey.tbl, not " + tablePath + "\n";
        return CommandRefused;
    }
    // Asked before the text is even read, because an import made now would be lost when the
    // program saves on exit.
    if (files.ProgramRuns(tablePath)) {
        err += "Hotkey.exe is running and would write its own table over this one when it ends: end it first "
               "(the close button at the top right of its window), then import again. Nothing was written.\n";
        return CommandRefused;
    }
    std::string text;
    if (!files.Read(textPath, text)) {
        err += "cannot read " + textPath + "\n";
        return CommandRefused;
    }
    auto table = std::make_unique<HotkeyTable>();
    std::vector<std::string> errors;
    // The text is parsed in full before anything is saved, so a single error leaves the table file
    // untouched; each error gets its own line, prefixed with the text file's path.
    if (!ParseTableText(text, *table, errors)) {
        for (const std::string& error : errors)
            err += textPath + ": " + error + "\n";
        err += "Nothing was written: " + tablePath + " is as it was.\n";
        return CommandRefused;
    }
    // The only step that changes the table file, reached after every check has passed. An empty
    // string means success; anything else is the reason, put into the message.
    const std::string failure = files.SaveTable(tablePath, *table);
    if (!failure.empty()) {
        err += "cannot write " + tablePath + ": " + failure + ". It is as it was.\n";
        return CommandRefused;
    }
    return CommandDone;
}

} // namespace

int RunTableTextCommand(const std::vector<std::string>& args, const TableTextFiles& files, std::string& out,
                        std::string& err)
{
    // args starts with the command word, so the sizes include it: "export Hotkey.tbl" has size 2.
    // The handlers index args without checking, relying on these tests; a wrong count, such as
    // import with one file, falls through to the usage text.
    if (!args.empty() && args[0] == "export" && (args.size() == 2 || args.size() == 3))
        return Export(args, files, out, err);
    if (!args.empty() && args[0] == "import" && args.size() == 3)
        return Import(args, files, err);
    err += TableTextUsage;
    return CommandUsage;
}
