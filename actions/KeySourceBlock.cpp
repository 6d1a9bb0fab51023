/*
 * Keeps the table of armed hotkey slots in a named shared-memory block and reads back what the key
 * source reports there. Publish prepares the block for the program and Open attaches to one that
 * is ready; either way the returned object owns mapping and view. A change to slots or wishes is
 * stored word by word, then Generation is raised, then a message is posted to the key source's
 * window. The free functions at the end work on one process-wide block: until
 * PublishKeySourceBlock has succeeded, their writes do nothing and their reads find nothing.
 */
#include "actions/KeySourceBlock.h"

#include <sddl.h>

#include <utility>

Seam<std::string> KeySourceBlockName{KeySourceBlockBaseName};

namespace {

// Aligned loads of these sizes are single instructions on x86-64; the
// acquire keeps the reader from seeing a record before the change it follows.
uint32_t LoadWord(const uint32_t& word)
{
    return __atomic_load_n(&word, __ATOMIC_ACQUIRE);
}

uint64_t LoadWide(const uint64_t& word)
{
    return __atomic_load_n(&word, __ATOMIC_ACQUIRE);
}

// The interlocked exchange is also a full memory barrier, so other processes see these stores in
// the order they are written here. Publish and NameKeySource rely on that order.
void StoreWord(uint32_t& word, uint32_t value)
{
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&word), LONG(value));
}

KeySourceBlock MainWindowBlock;

// The current user's SID as text, "" when the system will not say.
std::string CurrentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return "";
    // Receives the TOKEN_USER and, behind it, the SID its pointer refers to, so the SID must be
    // turned into text while this buffer is alive.
    unsigned char buffer[256] = {};
    DWORD size = 0;
    std::string text;
    char* sid = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

// Who may open the block: the same user (and the system), at any integrity
// level from medium up. A program running as administrator would otherwise
// make it for administrators only, out of reach of the user's key source.
class SameUserAccess {
public:
    SameUserAccess()
    {
        const std::string user = CurrentUserSid();
        // GA grants full access to the user and to SY, the system. The label (NW at ME) refuses
        // writes only from below medium integrity, so a medium process can write a block made by
        // an elevated one.
        const std::string sddl = "D:(A;;GA;;;" + user + ")(A;;GA;;;SY)S:(ML;;NW;;;ME)";
        // Without a SID the first entry would name nobody, so the text is not even converted. On
        // success the system allocates the descriptor, and the destructor frees it.
        if (!user.empty() &&
            ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
            attributes_.nLength = sizeof attributes_;
            attributes_.lpSecurityDescriptor = descriptor_;
        }
    }
    ~SameUserAccess()
    {
        if (descriptor_)
            LocalFree(descriptor_);
    }
    SameUserAccess(const SameUserAccess&) = delete;
    SameUserAccess& operator=(const SameUserAccess&) = delete;
    // Null (the system's default) when it could not be made.
    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

KeySourceBlock::~KeySourceBlock()
{
    Close();
}

KeySourceBlock::KeySourceBlock(KeySourceBlock&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), view_(std::exchange(other.view_, nullptr))
{
}

KeySourceBlock& KeySourceBlock::operator=(KeySourceBlock&& other) noexcept
{
    // Moving a block onto itself would otherwise close the very handles it is about to take over.
    if (this != &other) {
        Close();
        mapping_ = std::exchange(other.mapping_, nullptr);
        view_ = std::exchange(other.view_, nullptr);
    }
    return *this;
}

void KeySourceBlock::Close()
{
    if (view_)
        UnmapViewOfFile(view_);
    if (mapping_)
        CloseHandle(mapping_);
    view_ = nullptr;
    mapping_ = nullptr;
}

KeySourceBlock KeySourceBlock::Publish(const std::string& name, HWND mainWindow)
{
    SameUserAccess access;
    // Backed by the paging file, so a new block starts zeroed. If the name already exists, the
    // call succeeds with the existing mapping and its old contents, and the access rights passed
    // here are ignored.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, access.Attributes(), PAGE_READWRITE, 0,
                                        sizeof(KeySourceBlockLayout), name.c_str());
    if (!mapping)
        return {};
    auto* view = static_cast<KeySourceBlockLayout*>(
        MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(KeySourceBlockLayout)));
    if (!view) {
        CloseHandle(mapping);
        return {};
    }
    // From here the object owns both handles; the early returns above had to close the mapping
    // themselves.
    KeySourceBlock block(mapping, view);
    // A block left behind by a program that ended without disarming may
    // still list armed slots: clear them before naming the new window.
    for (int i = 0; i < SlotCount; ++i)
        block.Store(i, SlotRecord{uint8_t(i), 0, 0, false, false});
    for (uint32_t& word : view->HookedSlots)
        StoreWord(word, 0);
    // The key source's process, build and window words are not reset: one still attached to a
    // block taken over stays named in it.
    StoreWord(view->KeySourceState, 0);
    // Until the program says otherwise: full-screen programs get their keys.
    for (uint32_t& word : view->PassThroughPrograms)
        StoreWord(word, 0);
    StoreWord(view->Wishes, KeysToFullScreenPrograms);
    StoreWord(view->FrontProcess, 0);
    InterlockedExchange64(reinterpret_cast<volatile LONG64*>(&view->MainWindow),
                          LONG64(reinterpret_cast<uintptr_t>(mainWindow)));
    StoreWord(view->RecordCount, SlotCount);
    StoreWord(view->Version, KeySourceBlockVersion);
    // Open tests this word first, so in a new block whoever finds it set also finds the window,
    // count and version in place.
    StoreWord(view->Magic, KeySourceBlockMagic);
    // Raised, not reset, so a key source already attached to a block taken over sees a different
    // number and not a familiar one.
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&view->Generation));
    return block;
}

KeySourceBlock KeySourceBlock::Open(const std::string& name)
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str());
    if (!mapping)
        return {};
    auto* view = static_cast<KeySourceBlockLayout*>(
        MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(KeySourceBlockLayout)));
    if (!view) {
        CloseHandle(mapping);
        return {};
    }
    KeySourceBlock block(mapping, view);
    const bool ready = LoadWord(view->Magic) == KeySourceBlockMagic &&
                       LoadWord(view->Version) == KeySourceBlockVersion &&
                       LoadWord(view->RecordCount) == uint32_t(SlotCount);
    // The move is needed because the conditional would otherwise copy, which is deleted. When the
    // block is not ready, the destructor of the local object unmaps and closes it.
    return ready ? std::move(block) : KeySourceBlock{};
}

void KeySourceBlock::Store(int slotIndex, const SlotRecord& record)
{
    // Checks neither view nor index; callers do. Slot 5 with modifier 2, scan code 0x1E, armed and
    // repeating is stored as 0x031E0205.
    StoreWord(view_->Records[slotIndex], PackSlotRecord(record));
}

void KeySourceBlock::Arm(int slotIndex, uint8_t modifier, uint8_t scanCode, bool repeats)
{
    if (!view_ || !IsSlotIndex(slotIndex))
        return;
    Store(slotIndex, SlotRecord{uint8_t(slotIndex), modifier, scanCode, true, repeats});
    // Must follow the record: raised first, a reader could note the new number, read the old
    // record and then miss the change.
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&view_->Generation));
    TellKeySource();
}

void KeySourceBlock::Disarm(int slotIndex)
{
    if (!view_ || !IsSlotIndex(slotIndex))
        return;
    Store(slotIndex, SlotRecord{uint8_t(slotIndex), 0, 0, false, false});
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&view_->Generation));
    TellKeySource();
}

void KeySourceBlock::NameKeySource(DWORD processId, uint32_t build, HWND window)
{
    if (!view_)
        return;
    // The build first: whoever reads the process id reads its build too.
    StoreWord(view_->KeySourceBuild, build);
    // With a null window this becomes 0 and TellKeySource posts nothing; such a key source can
    // learn of changes only by reading Generation.
    StoreWord(view_->KeySourceWindow, uint32_t(reinterpret_cast<uintptr_t>(window)));
    StoreWord(view_->KeySourceProcess, processId);
}

// Posts instead of sending, so the caller never waits for the other process. The message carries
// no data: the receiver reads the block, which is why callers store first.
void KeySourceBlock::TellKeySource() const
{
    // A message lost or late is caught up on the key source's next key.
    if (HWND window = reinterpret_cast<HWND>(uintptr_t(LoadWord(view_->KeySourceWindow))))
        PostMessageA(window, KeySourceSlotsChangedMessage, 0, 0);
}

void KeySourceBlock::ReportHookedSlot(int slotIndex, bool hooked)
{
    if (!view_ || !IsSlotIndex(slotIndex))
        return;
    // Slot 40 is bit 8 of word 1, mask 0x100. The 32 slots of a word share it, so the bit is
    // changed with an atomic OR or AND that leaves its neighbours alone.
    const uint32_t bit = 1u << (slotIndex % 32);
    auto* word = reinterpret_cast<volatile LONG*>(&view_->HookedSlots[slotIndex / 32]);
    if (hooked)
        InterlockedOr(word, LONG(bit));
    else
        InterlockedAnd(word, LONG(~bit));
}

void KeySourceBlock::SetWishes(uint32_t wishes, const std::vector<uint32_t>& programHashes)
{
    if (!view_)
        return;
    // Writes every entry: a shorter list clears the rest to 0, and hashes beyond
    // PassThroughProgramCount are dropped.
    for (int i = 0; i < PassThroughProgramCount; ++i)
        StoreWord(view_->PassThroughPrograms[i], size_t(i) < programHashes.size() ? programHashes[size_t(i)] : 0);
    StoreWord(view_->Wishes, wishes);
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&view_->Generation));
    TellKeySource();
}

uint32_t KeySourceBlock::Wishes() const
{
    return view_ ? LoadWord(view_->Wishes) : 0;
}

std::vector<uint32_t> KeySourceBlock::PassThroughPrograms() const
{
    std::vector<uint32_t> hashes;
    for (int i = 0; view_ && i < PassThroughProgramCount; ++i)
        if (const uint32_t hash = LoadWord(view_->PassThroughPrograms[i]))
            hashes.push_back(hash);
    return hashes;
}

void KeySourceBlock::ReportFrontProcess(DWORD processId)
{
    if (view_)
        StoreWord(view_->FrontProcess, processId);
}

DWORD KeySourceBlock::FrontProcess() const
{
    return view_ ? LoadWord(view_->FrontProcess) : 0;
}

void KeySourceBlock::ReportState(uint32_t state)
{
    if (view_)
        StoreWord(view_->KeySourceState, state);
}

void KeySourceBlock::ForgetKeySource(DWORD processId)
{
    // Only the one that ended: a key source started meanwhile keeps its name.
    if (view_)
        InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&view_->KeySourceProcess), 0, LONG(processId));
}

DWORD KeySourceBlock::KeySourceProcess() const
{
    return view_ ? LoadWord(view_->KeySourceProcess) : 0;
}

uint32_t KeySourceBlock::KeySourceBuild() const
{
    return view_ ? LoadWord(view_->KeySourceBuild) : 0;
}

bool KeySourceBlock::SlotHooked(int slotIndex) const
{
    // The shift binds tighter than the mask: slot 40 reads word 1, shifts it right by 8 and keeps
    // the lowest bit.
    return view_ && IsSlotIndex(slotIndex) && (LoadWord(view_->HookedSlots[slotIndex / 32]) >> (slotIndex % 32) & 1u);
}

uint32_t KeySourceBlock::KeySourceState() const
{
    return view_ ? LoadWord(view_->KeySourceState) : 0;
}

HWND KeySourceBlock::MainWindow() const
{
    return view_ ? reinterpret_cast<HWND>(uintptr_t(LoadWide(view_->MainWindow))) : nullptr;
}

uint32_t KeySourceBlock::Generation() const
{
    return view_ ? LoadWord(view_->Generation) : 0;
}

SlotRecord KeySourceBlock::Record(int slotIndex) const
{
    // The empty record carries slot index 0, so callers must go by Armed to tell it from a real
    // slot.
    if (!view_ || !IsSlotIndex(slotIndex))
        return SlotRecord{};
    return UnpackSlotRecord(LoadWord(view_->Records[slotIndex]));
}

void PublishKeySourceBlock(HWND mainWindow)
{
    // The new block is made before the assignment closes the old one. If publishing fails, the old
    // one is closed all the same and later calls do nothing.
    MainWindowBlock = KeySourceBlock::Publish(KeySourceBlockName.Get(), mainWindow);
}

void ArmKeySourceSlot(int slotIndex, const HotkeySlot& slot)
{
    // Whether the slot repeats is taken from its action at this moment, so a changed action
    // reaches the block only when the slot is armed again.
    MainWindowBlock.Arm(slotIndex, slot.Modifier, slot.ScanCode, IsStepAction(slot.Action));
}

void DisarmKeySourceSlot(int slotIndex)
{
    MainWindowBlock.Disarm(slotIndex);
}

DWORD PublishedKeySourceProcess()
{
    return MainWindowBlock.KeySourceProcess();
}

uint32_t PublishedKeySourceBuild()
{
    return MainWindowBlock.KeySourceBuild();
}

uint32_t ProgramNameHash(const wchar_t* fileName, size_t length)
{
    uint32_t hash = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < length; ++i) {
        // Windows compares file names without case: so does the list.
        wchar_t c = fileName[i];
        // Works on the copy in c, so the caller's name is not altered.
        CharLowerBuffW(&c, 1);
        // Both bytes of each character go in, low byte first. The multiplication wraps at 32 bits,
        // as the hash intends. Reader and writer must compute it identically or names no longer
        // match.
        hash = (hash ^ uint32_t(c & 0xFF)) * 16777619u;
        hash = (hash ^ uint32_t(c >> 8)) * 16777619u;
    }
    return hash ? hash : 1;  // 0 stands for no program
}

void PublishKeySourceWishes(bool keysToFullScreen, const std::vector<std::wstring>& passThroughPrograms)
{
    std::vector<uint32_t> hashes;
    for (const std::wstring& name : passThroughPrograms)
        hashes.push_back(ProgramNameHash(name));
    MainWindowBlock.SetWishes(keysToFullScreen ? uint32_t(KeysToFullScreenPrograms) : 0u, hashes);
}

int ArmedNormalSlotWithKeys(uint8_t modifier, uint8_t scanCode)
{
    for (int i = 0; i < NormalSlotCount; ++i) {
        const SlotRecord record = MainWindowBlock.Record(i);
        // Armed is tested as well because a disarmed record holds modifier 0 and scan code 0,
        // which could match by accident. With duplicates the lowest index wins.
        if (record.Armed && record.Modifier == modifier && record.ScanCode == scanCode)
            return i;
    }
    return -1;
}

// Gives the last report: ForgetKeySource does not clear these bits, so a true answer does not
// prove that a key source still runs.
bool KeySourceHooksSlot(int slotIndex)
{
    return MainWindowBlock.SlotHooked(slotIndex);
}

uint32_t PublishedKeySourceState()
{
    return MainWindowBlock.KeySourceState();
}

DWORD PublishedFrontProcess()
{
    return MainWindowBlock.FrontProcess();
}

void ForgetKeySourceProcess(DWORD processId)
{
    MainWindowBlock.ForgetKeySource(processId);
}
