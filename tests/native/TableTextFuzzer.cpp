// Any text at all is either refused with reasons or read to a table that
// keeps every rule and writes itself back to the same text. The same bytes,
// taken as a table file, go to text and back to the same file.
#include "table/HotkeyTable.h"
#include "table/TableCodec.h"
#include "table/TableText.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void CheckTextReader(const std::string& text)
{
    static auto table = std::make_unique<HotkeyTable>();
    static auto again = std::make_unique<HotkeyTable>();
    std::vector<std::string> errors;
    if (!ParseTableText(text, *table, errors)) {
        if (errors.empty())
            std::abort();
        return;
    }
    if (!errors.empty() || !ObeysTableRules(*table))
        std::abort();
    const std::string written = FormatTableText(*table);
    if (!ParseTableText(written, *again, errors) || EncodeHotkeyTable(*again) != EncodeHotkeyTable(*table) ||
        FormatTableText(*again) != written)
        std::abort();
}

void CheckFileRoundTrip(const uint8_t* data, size_t size)
{
    static auto table = std::make_unique<HotkeyTable>();
    static auto again = std::make_unique<HotkeyTable>();
    DecodeHotkeyTable(data, size, *table);
    for (PathRecord& record : table->Paths) {
        const size_t length = strnlen(record.Text, sizeof record.Text);
        std::memset(record.Text + length, 0, sizeof record.Text - length);
    }
    std::vector<std::string> errors;
    if (!ParseTableText(FormatTableText(*table), *again, errors))
        std::abort();
    std::vector<uint8_t> before = EncodeHotkeyTable(*table);
    std::vector<uint8_t> after = EncodeHotkeyTable(*again);
    std::memset(before.data() + 4, 0, 12);
    std::memset(after.data() + 4, 0, 12);
    if (before != after)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckTextReader(std::string(reinterpret_cast<const char*>(data), size));
    CheckFileRoundTrip(data, size);
    return 0;
}
