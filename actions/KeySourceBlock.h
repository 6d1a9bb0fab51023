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

#include "generated/BuildId.h"
#include "platform/ProgramNames.h"
#include "platform/Seam.h"
#include "table/HotkeyTable.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t KeySourceBlockMagic = 0x534B4B48;  // "HKKS"
constexpr uint32_t KeySourceBlockVersion = 2;
// Changes with every build: the program keeps a key source of its own build
// only, whatever the layout says. 0 is never a build's id: a key source
// older than the field leaves it 0.
constexpr uint32_t ThisBuildId = HotkeyBuildId;
static_assert(ThisBuildId != 0, "0 stands for a key source that names no build");

// What the attached key source tells of itself, one bit each.
enum KeySourceStateBit : uint32_t {
    KeySourceHookInstalled = 1,    // its low-level hook is in
    FrontWindowOutOfReach = 2,     // the front program runs with more rights: the hook sees no key for it
    KeysToFullScreenProgram = 4,   // stepped aside: a full-screen program is in front
    KeysToNamedProgram = 8,        // stepped aside: a program the user named is in front
};

// The programs whose windows get every key while in front: the hashes of
// their file names (ProgramNameHash), 0 for none.
constexpr int PassThroughProgramCount = 32;
// What the program asks of the key source besides the slots.
enum KeySourceWishBit : uint32_t {
    KeysToFullScreenPrograms = 1,  // step aside while a full-screen program is in front
};

struct KeySourceBlockLayout {
    uint32_t Magic;              // set last when the block is made ready
    uint32_t Version;
    uint64_t MainWindow;         // the window slot events go to
    uint32_t Generation;         // grows after every record change
    uint32_t RecordCount;        // SlotCount
    uint32_t Records[SlotCount]; // one packed SlotRecord per slot index
    uint32_t KeySourceProcess;   // the running key source's process id, 0 for none
    uint32_t KeySourceBuild;     // its ThisBuildId; 0 from a key source older than the field
    // Slots the key source serves with its hook because another program
    // registered their keys first, one bit per slot index.
    uint32_t HookedSlots[(SlotCount + 31) / 32];
    uint32_t KeySourceState;     // KeySourceStateBit
    // Its hidden window, which the program tells of every change; window
    // handles keep their meaning in 32 bits.
    uint32_t KeySourceWindow;
    uint32_t Wishes;             // KeySourceWishBit, written by the program
    uint32_t PassThroughPrograms[PassThroughProgramCount];
    // The process of the last window in front that was neither the shell's
    // nor Hotkey's own: the program the tray menu offers to let have its keys.
    uint32_t FrontProcess;
    uint32_t Reserved;           // keeps the size a multiple of the 64-bit field
};

// The same layout up to KeySourceBuild as the blocks of earlier builds: one
// of them attaches, names itself, and is then told apart by the build.
static_assert(offsetof(KeySourceBlockLayout, KeySourceBuild) == 28 + 4 * SlotCount, "the old layout first");
static_assert(sizeof(KeySourceBlockLayout) % 8 == 0, "no padding: both programs share the layout");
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
    // The key source names its process, build and window as it attaches.
    void NameKeySource(DWORD processId, uint32_t build = ThisBuildId, HWND window = nullptr);
    void ForgetKeySource(DWORD processId);
    // The program's wishes and pass-through programs; the key source is told.
    void SetWishes(uint32_t wishes, const std::vector<uint32_t>& programHashes);
    uint32_t Wishes() const;
    std::vector<uint32_t> PassThroughPrograms() const;
    // The key source's report: which slots its hook serves, and its state.
    void ReportHookedSlot(int slotIndex, bool hooked);
    void ReportState(uint32_t state);
    void ReportFrontProcess(DWORD processId);
    DWORD FrontProcess() const;

    HWND MainWindow() const;
    DWORD KeySourceProcess() const;
    uint32_t KeySourceBuild() const;
    bool SlotHooked(int slotIndex) const;
    uint32_t KeySourceState() const;
    uint32_t Generation() const;
    SlotRecord Record(int slotIndex) const;

private:
    KeySourceBlock(HANDLE mapping, KeySourceBlockLayout* view) : mapping_(mapping), view_(view) {}
    // Posts the change to the attached key source's window.
    void TellKeySource() const;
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
// The build the attached key source named, 0 for none or an older one.
uint32_t PublishedKeySourceBuild();
// A program's file name ("mstsc.exe", any case) as the block lists it.
uint32_t ProgramNameHash(const wchar_t* fileName, size_t length);
inline uint32_t ProgramNameHash(const std::wstring& fileName)
{
    return ProgramNameHash(fileName.data(), fileName.size());
}
// The program's wishes toward the key source, written into its block.
void PublishKeySourceWishes(bool keysToFullScreen, const std::vector<std::wstring>& passThroughPrograms);

// The armed normal slot with these keys, -1 for none.
int ArmedNormalSlotWithKeys(uint8_t modifier, uint8_t scanCode);
// Whether the attached key source serves the slot with its hook (another
// program holds its keys), and what it says of itself.
bool KeySourceHooksSlot(int slotIndex);
uint32_t PublishedKeySourceState();
// The process of the program last in front, as the key source saw it; 0 for none.
DWORD PublishedFrontProcess();
void ForgetKeySourceProcess(DWORD processId);
