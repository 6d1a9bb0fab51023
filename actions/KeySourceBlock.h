// The armed slots, published for the key source program in a small named
// shared-memory block of the session. The main window creates it and the
// hooks write it; the key source reads it and names its own process in it,
// so that the program notices when the key source ends.
//
// Every slot record is one 32-bit word written with a single interlocked
// store, so a reader sees either the old record or the new one, never half
// of each. The generation counter grows after every change, so the reader
// rebuilds its lookup only when something changed.
#pragma once

#include "platform/ProgramNames.h"
#include "platform/Seam.h"
#include "table/HotkeyTable.h"

#include <windows.h>

#include <cstdint>
#include <string>

constexpr uint32_t KeySourceBlockMagic = 0x534B4B48;  // "HKKS"
constexpr uint32_t KeySourceBlockVersion = 2;

struct KeySourceBlockLayout {
    uint32_t Magic;              // set last when the block is made ready
    uint32_t Version;
    uint64_t MainWindow;         // the window slot events go to
    uint32_t Generation;         // grows after every record change
    uint32_t RecordCount;        // SlotCount
    uint32_t Records[SlotCount]; // one packed SlotRecord per slot index
    uint32_t KeySourceProcess;   // the running key source's process id, 0 for none
    uint32_t Reserved;           // keeps the size a multiple of the 64-bit field
};

static_assert(sizeof(KeySourceBlockLayout) == 32 + 4 * SlotCount, "no padding: both programs share the layout");
static_assert(offsetof(KeySourceBlockLayout, MainWindow) % 8 == 0, "a 64-bit store must be aligned to be atomic");

struct SlotRecord {
    uint8_t SlotIndex;
    uint8_t Modifier;
    uint8_t ScanCode;
    bool Armed;
    bool Repeats;  // a move or resize: its key-up ends a repeat
};

constexpr uint32_t PackSlotRecord(const SlotRecord& record)
{
    return uint32_t(record.SlotIndex) | uint32_t(record.Modifier) << 8 | uint32_t(record.ScanCode) << 16 |
           uint32_t(record.Armed ? 1 : 0) << 24 | uint32_t(record.Repeats ? 1 : 0) << 25;
}

constexpr SlotRecord UnpackSlotRecord(uint32_t packed)
{
    return SlotRecord{uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), ((packed >> 24) & 1) != 0,
                      ((packed >> 25) & 1) != 0};
}

// "Local\" + a fixed name: one block per session. Tests that build the main
// window in-process may point it elsewhere so they never touch a running
// program's block.
extern Seam<std::string> KeySourceBlockName;

// A view of the block: the writer (the main window) or a read-only reader
// (the key source). Move-only; the view and the mapping close with it.
class KeySourceBlock {
public:
    KeySourceBlock() = default;
    ~KeySourceBlock();
    KeySourceBlock(KeySourceBlock&& other) noexcept;
    KeySourceBlock& operator=(KeySourceBlock&& other) noexcept;
    KeySourceBlock(const KeySourceBlock&) = delete;
    KeySourceBlock& operator=(const KeySourceBlock&) = delete;

    // Creates the block (or takes over the one left behind), disarms every
    // slot and names the window; empty when the system refuses.
    static KeySourceBlock Publish(const std::string& name, HWND mainWindow);
    // Opens an existing, ready block for the key source: it reads the
    // records and writes only its process id. Empty when there is none.
    static KeySourceBlock Open(const std::string& name);

    bool IsOpen() const { return view_ != nullptr; }

    void Arm(int slotIndex, uint8_t modifier, uint8_t scanCode, bool repeats = false);
    void Disarm(int slotIndex);
    void NameKeySource(DWORD processId);
    void ForgetKeySource(DWORD processId);

    HWND MainWindow() const;
    DWORD KeySourceProcess() const;
    uint32_t Generation() const;
    SlotRecord Record(int slotIndex) const;

private:
    KeySourceBlock(HANDLE mapping, KeySourceBlockLayout* view) : mapping_(mapping), view_(view) {}
    void Store(int slotIndex, const SlotRecord& record);
    void Close();

    HANDLE mapping_ = nullptr;
    KeySourceBlockLayout* view_ = nullptr;
};

// The main window's block, published from its construction and written by
// the four hooks; a slot index outside 0..99 is ignored.
void PublishKeySourceBlock(HWND mainWindow);
void ArmKeySourceSlot(int slotIndex, const HotkeySlot& slot);
void DisarmKeySourceSlot(int slotIndex);
// The key source process the main window's block names, 0 for none; the
// program forgets it once that process has ended.
DWORD PublishedKeySourceProcess();
void ForgetKeySourceProcess(DWORD processId);
