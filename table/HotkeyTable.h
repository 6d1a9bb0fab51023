// The whole hotkey configuration: one packed little-endian block, laid out
// byte for byte as the table file stores it. Kept free of <windows.h> so the
// codec and the rules also build (and fuzz) natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int SlotCount = 100;
constexpr int NormalSlotCount = 95;   // slots 0..94
constexpr int FirstFnSlot = 95;       // slots 95..99
constexpr int FnSlotCount = 5;
constexpr int PathRecordCount = 100;
constexpr int PathTextSize = 260;     // zero-terminated, at most 259 characters
constexpr int FileTextSize = 128;     // bytes of a text the table file keeps
constexpr int MaxStep = 50;
constexpr int NoPathRecord = -1;

#pragma pack(push, 1)

struct TableHeader {
    uint32_t NormalCount;     // used normal slots, 0..95
    uint32_t MainWindow;      // window handles are kept as 32 bits
    uint32_t RestoreWindow;
    uint32_t RestoreShowCmd;
};

struct HotkeySlot {
    uint8_t Modifier;         // 0: free; normal: a ModifierCode; Fn: 1
    uint8_t ScanCode;
    uint8_t Action;           // an ActionCode
    uint8_t Reserved1;        // kept as loaded
    uint32_t Reserved2;
    uint32_t Enabled;         // 0 or 1
    int32_t Parameter;        // step, path record index, -1 or 0
};

struct PathRecord {
    uint32_t InUse;
    char Text[PathTextSize];
};

struct HotkeyTable {
    TableHeader Header;
    HotkeySlot Slots[SlotCount];
    PathRecord Paths[PathRecordCount];
};

#pragma pack(pop)

static_assert(sizeof(TableHeader) == 16, "header size is part of the file format");
static_assert(offsetof(TableHeader, NormalCount) == 0, "file format");
static_assert(offsetof(TableHeader, MainWindow) == 4, "file format");
static_assert(offsetof(TableHeader, RestoreWindow) == 8, "file format");
static_assert(offsetof(TableHeader, RestoreShowCmd) == 12, "file format");
static_assert(sizeof(HotkeySlot) == 16, "slot size is part of the file format");
static_assert(offsetof(HotkeySlot, Modifier) == 0, "file format");
static_assert(offsetof(HotkeySlot, ScanCode) == 1, "file format");
static_assert(offsetof(HotkeySlot, Action) == 2, "file format");
static_assert(offsetof(HotkeySlot, Reserved1) == 3, "file format");
static_assert(offsetof(HotkeySlot, Reserved2) == 4, "file format");
static_assert(offsetof(HotkeySlot, Enabled) == 8, "file format");
static_assert(offsetof(HotkeySlot, Parameter) == 12, "file format");
static_assert(sizeof(PathRecord) == 264, "path record size");
static_assert(offsetof(PathRecord, Text) == 4, "path record layout");
static_assert(offsetof(HotkeyTable, Slots) == 16, "block layout");
static_assert(offsetof(HotkeyTable, Paths) == 1616, "block layout");
static_assert(sizeof(HotkeyTable) == 28016, "the block is 28016 bytes");

// Modifier byte of a used normal slot: one code per combination, not bit flags.
enum ModifierCode : uint8_t {
    ModCtrl = 1,
    ModAlt = 2,
    ModShift = 4,
    ModCtrlAlt = 8,
    ModAltShift = 16,
    ModCtrlShift = 32,
    ModCtrlAltShift = 64,
};
constexpr uint8_t FnModifier = 1;

enum ActionCode : uint8_t {
    ActNone = 0,
    ActMoveLeft = 1,
    ActMoveUp = 2,
    ActMoveRight = 3,
    ActMoveDown = 4,
    ActExtendLeft = 5,
    ActExtendUp = 6,
    ActExtendRight = 7,
    ActExtendDown = 8,
    ActShrinkLeft = 9,
    ActShrinkUp = 10,
    ActShrinkRight = 11,
    ActShrinkDown = 12,
    ActMinimize = 13,
    ActMaximize = 14,
    ActShowNormal = 15,
    ActRestore = 16,
    ActLogOff = 17,
    ActShutDown = 18,
    ActReboot = 19,
    ActRunExplorer = 20,
    ActRunBrowser = 21,
    ActRunProgram = 31,
};

constexpr int KeyNameCount = 89;      // scan codes 0..88
constexpr int KeyNameSize = 10;
constexpr int ActionNameCount = 32;   // action codes 0..31
constexpr int ActionNameSize = 25;

extern const char KeyNameTable[KeyNameCount][KeyNameSize];
extern const char ActionNameTable[ActionNameCount][ActionNameSize];

// Name of a scan code; "" for codes without an entry (also above 88).
const char* KeyName(unsigned scanCode);
// Name of an action code; "" for unused codes (also above 31).
const char* ActionName(unsigned actionCode);
// Row prefix of a normal slot's modifier ("Ctrl+Alt+"); "" for no code.
const char* ModifierPrefix(unsigned modifierCode);
// A normal hotkey as its row reads ("Ctrl+Alt+Right"); a key without a
// name reads "#" and its scan code, as in the table text.
std::string NormalHotkeyCaption(unsigned modifierCode, unsigned scanCode);

bool IsModifierCode(unsigned code);
// The code of a combination of held modifiers; 0 when none is held.
uint8_t ModifierCodeOf(bool ctrl, bool alt, bool shift);
// The system's hotkey modifier flags of a code (Alt 1, Ctrl 2, Shift 4, as
// RegisterHotKey takes them); 0 for no code.
unsigned SystemHotkeyModifiers(unsigned modifierCode);
constexpr unsigned SystemModAlt = 1;
constexpr unsigned SystemModControl = 2;
constexpr unsigned SystemModShift = 4;
bool IsActionCode(unsigned code);     // 0..21 and 31
bool IsStepAction(unsigned code);     // 1..12
bool IsSlotIndex(int slotIndex);
bool IsNormalSlot(int slotIndex);
bool IsFnSlot(int slotIndex);
bool IsSlotUsed(const HotkeySlot& slot);
// The used slots among the normal ones, wherever they lie.
int CountUsedNormalSlots(const HotkeyTable& table);
// A used slot, enabled unless told otherwise.
HotkeySlot MakeSlot(uint8_t modifier, uint8_t scanCode, uint8_t action, int32_t parameter, uint32_t enabled = 1);
// The lowest free Fn slot, or -1 when all five are used.
int FirstFreeFnSlot(const HotkeyTable& table);

bool UsesPathRecord(const HotkeySlot& slot);
// A record's text up to its terminating zero; "" when there are no records
// or the index names none.
std::string PathRecordText(const PathRecord* paths, int index);
void ReleasePathRecord(HotkeyTable& table, const HotkeySlot& slot);
// Lowest free record index, or NoPathRecord when all are in use.
int FindFreePathRecord(const HotkeyTable& table);

// The invariants every writer keeps; used by tests and the fuzzer.
bool ObeysTableRules(const HotkeyTable& table);
