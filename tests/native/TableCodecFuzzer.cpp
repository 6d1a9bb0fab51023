// Any bytes at all load to a table that keeps every rule, and what the
// table writes back loads again clean and unchanged.
#include "table/HotkeyTable.h"
#include "table/TableCodec.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto table = std::make_unique<HotkeyTable>();
    static auto again = std::make_unique<HotkeyTable>();
    DecodeHotkeyTable(data, size, *table);
    if (!ObeysTableRules(*table))
        std::abort();
    const std::vector<uint8_t> written = EncodeHotkeyTable(*table);
    const TableLoadOutcome outcome = DecodeHotkeyTable(written.data(), written.size(), *again);
    if (outcome != TableLoadOutcome::Clean && outcome != TableLoadOutcome::Empty)
        std::abort();
    if (EncodeHotkeyTable(*again) != written)
        std::abort();
    return 0;
}
