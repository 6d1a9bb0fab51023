// The table file: header, used normal slots packed, the five Fn slots, then
// 128-byte texts numbered in the order their slots were written. Structs are
// copied byte for byte, which is the file's little-endian layout.
#include "table/TableCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the table file is copied byte for byte and needs a little-endian target"
#endif

namespace {

constexpr size_t SlotBytes = sizeof(HotkeySlot);

bool IsRecordIndex(int32_t index)
{
    return index >= 0 && index < PathRecordCount;
}

// ---- encoding ----

void AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t count)
{
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), first, first + count);
}

// A record index outside the array has no text to keep; an empty one stands in
// so the slot still gets a text number of its own.
void AppendText(std::vector<uint8_t>& texts, const HotkeyTable& table, int32_t recordIndex)
{
    size_t start = texts.size();
    texts.resize(start + FileTextSize, 0);
    if (IsRecordIndex(recordIndex))
        std::memcpy(&texts[start], table.Paths[recordIndex].Text, FileTextSize);
}

void AppendSlot(std::vector<uint8_t>& file, std::vector<uint8_t>& texts, const HotkeyTable& table,
                const HotkeySlot& slot)
{
    HotkeySlot written = slot;
    if (IsSlotUsed(slot) && UsesPathRecord(slot)) {
        written.Parameter = static_cast<int32_t>(texts.size() / FileTextSize);
        AppendText(texts, table, slot.Parameter);
    }
    AppendBytes(file, &written, SlotBytes);
}

// ---- plain loading ----

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Copies what is left up to count bytes; the rest of the target keeps its zeros.
    void Read(void* target, size_t count)
    {
        size_t available = std::min(count, size_ - offset_);
        if (available != 0)
            std::memcpy(target, data_ + offset_, available);
        offset_ += available;
    }

    size_t Remaining() const { return size_ - offset_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

int LoadTexts(ByteReader& reader, HotkeyTable& table)
{
    size_t whole = std::min<size_t>(reader.Remaining() / FileTextSize, PathRecordCount);
    int count = static_cast<int>(whole);
    for (int k = 0; k < count; ++k) {
        table.Paths[k].InUse = 1;
        reader.Read(table.Paths[k].Text, FileTextSize);
    }
    return count;
}

// Returns the number of texts loaded, or -1 when the header's count is impossible.
int LoadPlain(const uint8_t* data, size_t size, HotkeyTable& table)
{
    ByteReader reader(data, size);
    reader.Read(&table.Header, sizeof table.Header);
    if (table.Header.NormalCount > MaxNormalCount) {
        table.Header = TableHeader{};
        return -1;
    }
    reader.Read(table.Slots, SlotBytes * table.Header.NormalCount);
    reader.Read(&table.Slots[FirstFnSlot], SlotBytes * FnSlotCount);
    return LoadTexts(reader, table);
}

// ---- repair ----

bool HasValidKey(const HotkeySlot& slot, bool fnSlot)
{
    bool modifierOk = fnSlot ? slot.Modifier == FnModifier : IsModifierCode(slot.Modifier);
    return modifierOk && slot.ScanCode != 0;
}

void RepairParameter(HotkeySlot& slot)
{
    if (!IsActionCode(slot.Action)) {
        slot.Action = ActNone;
        slot.Parameter = 0;
    } else if (IsStepAction(slot.Action)) {
        slot.Parameter = std::clamp<int32_t>(slot.Parameter, 1, MaxStep);
    } else if (slot.Action != ActRunBrowser && slot.Action != ActRunProgram) {
        slot.Parameter = 0;
    }
    // Record-using actions are settled once all slots are known.
}

// Also zeroes a free slot carrying junk: its modifier 0 is no valid key.
void RepairSlot(HotkeySlot& slot, bool fnSlot)
{
    if (!HasValidKey(slot, fnSlot)) {
        slot = HotkeySlot{};
        return;
    }
    RepairParameter(slot);
    if (slot.Enabled != 0)
        slot.Enabled = 1;
}

void RepairSlots(HotkeyTable& table)
{
    for (int i = 0; i < SlotCount; ++i)
        RepairSlot(table.Slots[i], IsFnSlot(i));
}

// Fn slots all carry modifier 1, so one comparison serves both groups.
void FreeLaterDuplicates(HotkeyTable& table, int first, int end)
{
    for (int i = first; i < end; ++i) {
        HotkeySlot& later = table.Slots[i];
        for (int j = first; j < i && IsSlotUsed(later); ++j) {
            const HotkeySlot& earlier = table.Slots[j];
            if (earlier.Modifier == later.Modifier && earlier.ScanCode == later.ScanCode)
                later = HotkeySlot{};
        }
    }
}

class RecordAssigner {
public:
    RecordAssigner(HotkeyTable& table, int textCount) : table_(table), textCount_(textCount) {}

    void Run()
    {
        ClaimNamedTexts();
        for (int i = 0; i < SlotCount; ++i) {
            if (needsOwnRecord_[i])
                GiveOwnRecord(table_.Slots[i]);
        }
        FreeUnclaimedRecords();
    }

private:
    bool NamesLoadedText(const HotkeySlot& slot) const
    {
        return slot.Parameter >= 0 && slot.Parameter < textCount_;
    }

    // First come first served, all before any fresh record is handed out,
    // so a fresh record never takes a text a later slot names.
    void ClaimNamedTexts()
    {
        for (int i = 0; i < SlotCount; ++i) {
            const HotkeySlot& slot = table_.Slots[i];
            if (!IsSlotUsed(slot) || !UsesPathRecord(slot))
                continue;
            if (NamesLoadedText(slot) && !claimed_[slot.Parameter])
                claimed_[slot.Parameter] = true;
            else
                needsOwnRecord_[i] = true;
        }
    }

    int ClaimLowestFreeRecord()
    {
        for (int i = 0; i < PathRecordCount; ++i) {
            if (!claimed_[i]) {
                claimed_[i] = true;
                table_.Paths[i] = PathRecord{};
                table_.Paths[i].InUse = 1;
                return i;
            }
        }
        return NoPathRecord;
    }

    void GiveOwnRecord(HotkeySlot& slot)
    {
        if (!NamesLoadedText(slot) && slot.Action == ActRunBrowser) {
            slot.Parameter = NoPathRecord;
            return;
        }
        // Never runs dry: each of the at most 100 slots claims at most one record.
        int fresh = ClaimLowestFreeRecord();
        if (fresh == NoPathRecord) {
            slot = HotkeySlot{};
            return;
        }
        // A shared text is copied; a missing program path starts empty.
        if (NamesLoadedText(slot))
            std::memcpy(table_.Paths[fresh].Text, table_.Paths[slot.Parameter].Text, PathTextSize);
        slot.Parameter = fresh;
    }

    void FreeUnclaimedRecords()
    {
        for (int i = 0; i < PathRecordCount; ++i) {
            if (!claimed_[i])
                table_.Paths[i] = PathRecord{};
        }
    }

    HotkeyTable& table_;
    int textCount_;
    bool claimed_[PathRecordCount] = {};
    bool needsOwnRecord_[SlotCount] = {};
};

void PackNormalSlots(HotkeyTable& table)
{
    uint32_t used = 0;
    for (int i = 0; i < NormalSlotCount; ++i) {
        if (!IsSlotUsed(table.Slots[i]))
            continue;
        if (static_cast<int>(used) != i) {
            table.Slots[used] = table.Slots[i];
            table.Slots[i] = HotkeySlot{};
        }
        ++used;
    }
    table.Header.NormalCount = used;
}

void RepairTable(HotkeyTable& table, int textCount)
{
    RepairSlots(table);
    FreeLaterDuplicates(table, 0, NormalSlotCount);
    FreeLaterDuplicates(table, FirstFnSlot, SlotCount);
    RecordAssigner(table, textCount).Run();
    PackNormalSlots(table);
}

} // namespace

std::vector<uint8_t> EncodeHotkeyTable(const HotkeyTable& table)
{
    std::vector<uint8_t> file;
    std::vector<uint8_t> texts;
    AppendBytes(file, &table.Header, sizeof table.Header);
    for (int i = 0; i < NormalSlotCount; ++i) {
        if (IsSlotUsed(table.Slots[i]))
            AppendSlot(file, texts, table, table.Slots[i]);
    }
    for (int i = FirstFnSlot; i < SlotCount; ++i)
        AppendSlot(file, texts, table, table.Slots[i]);
    file.insert(file.end(), texts.begin(), texts.end());
    return file;
}

TableLoadOutcome DecodeHotkeyTable(const uint8_t* data, size_t size, HotkeyTable& table)
{
    table = HotkeyTable{};
    if (size == 0)
        return TableLoadOutcome::Empty;
    int textCount = LoadPlain(data, size, table);
    if (textCount < 0)
        return TableLoadOutcome::Rejected;

    auto loaded = std::make_unique<HotkeyTable>(table);
    RepairTable(table, textCount);
    bool unchanged = std::memcmp(loaded.get(), &table, sizeof table) == 0;
    return unchanged ? TableLoadOutcome::Clean : TableLoadOutcome::Repaired;
}
