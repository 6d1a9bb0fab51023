// Bytes of the table file <-> the in-memory table, without any file system.
#pragma once

#include "HotkeyTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t MaxNormalCount = 95;
constexpr size_t TableFileFixedSize = 16 + 16 * FnSlotCount;  // header and Fn slots: 96

enum class TableLoadOutcome {
    Empty,      // no bytes: the table stays empty
    Rejected,   // count above 95: the table stays empty
    Clean,      // loaded as it stands
    Repaired,   // loaded, but something had to be mended to keep the rules
};

// Fills a table from the bytes of a table file. The table is zeroed first.
// Whatever the bytes, the result obeys every table rule and no read leaves
// the input or the table's arrays.
TableLoadOutcome DecodeHotkeyTable(const uint8_t* data, size_t size, HotkeyTable& table);

// The bytes of the table file for a table: header, used normal slots packed,
// the five Fn slots, then one 128-byte text per slot that uses a path record,
// with that slot's Parameter renumbered to its text's number.
std::vector<uint8_t> EncodeHotkeyTable(const HotkeyTable& table);
