// Keeping the user's table safe: a checkpoint after every change, so that a
// crash or a killed process loses nothing; the end-of-run save; and the
// warnings when the file could not be read or a save loses changes.
#include "Hotkey/Hotkey.h"

#include "MessageUnit/MessageUnit.h"
#include "actions/TableFile.h"

#include <string>

int CheckpointFailureTold = 0;

namespace {

const char* const UnreadableTableMessage =
    "Hotkey.tbl could not be read. The program starts with no hotkeys and leaves the file as it is.";
const char* const RepairedTableMessage =
    "Hotkey.tbl was damaged and has been repaired. The original is kept as Hotkey.tbl.bak.";
const char* const UnbackedTableMessage =
    "Hotkey.tbl was damaged and could not be copied to Hotkey.tbl.bak. The program starts with what it could "
    "read and leaves the file as it is.";

// The system's own words for an error, without the closing line break.
std::string ReasonText(DWORD error)
{
    char buffer[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        buffer, sizeof buffer, nullptr);
    std::string reason(buffer, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    if (reason.empty())
        reason = "System error " + std::to_string(error) + ".";
    return reason;
}

void WarnSaveFailed(DWORD error)
{
    Warn("The hotkeys could not be saved to " + TableFilePath() + ". " + ReasonText(error));
}

const char* NoticeText(TableLoadNotice notice)
{
    switch (notice) {
    case TableLoadNotice::Unreadable: return UnreadableTableMessage;
    case TableLoadNotice::Repaired: return RepairedTableMessage;
    case TableLoadNotice::BackupFailed: return UnbackedTableMessage;
    default: return nullptr;
    }
}

}  // namespace

void THotkeyForm::SaveCheckpoint()
{
    // Unchanged is already safe: one write per change, none per slot event.
    if (!Table || !TableDiffersFromFile(*Table))
        return;
    const TableSaveResult result = WriteTableFile(*Table);
    if (result.Written || CheckpointFailureTold)
        return;
    CheckpointFailureTold = 1;
    WarnSaveFailed(result.Error);
}

void THotkeyForm::OnTableLoadNotice(TMessage&)
{
    const char* text = NoticeText(LoadNotice);
    LoadNotice = TableLoadNotice::None;  // told once
    if (text)
        Warn(text);
}

void THotkeyForm::SaveAtTheEnd()
{
    const bool changed = Table && !TableSaved && TableDiffersFromFile(*Table);
    const TableSaveResult result = SaveTableOnce();
    if (!result.Written && changed)
        WarnSaveFailed(result.Error);
}
