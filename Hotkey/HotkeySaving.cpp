// Keeping the user's table safe: a checkpoint after every change, so that a
// crash or a killed process loses nothing; the end-of-run save; and the
// warnings when the file could not be read or a save loses changes.
#include "Hotkey/Hotkey.h"

#include "MessageUnit/MessageUnit.h"
#include "actions/TableFile.h"
#include "platform/SystemReason.h"

#include <string>

int CheckpointFailureTold = 0;

namespace {

const char* const RepairedTableMessage =
    "Hotkey.tbl was damaged and has been repaired. The original is kept as Hotkey.tbl.bak.";
const char* const UnbackedTableMessage =
    "Hotkey.tbl was damaged and could not be copied to Hotkey.tbl.bak. The program starts with what it could "
    "read and leaves the file as it is.";

// A file left alone since the start is not tried again: the system's
// reason from then (another program held it) may no longer hold.
void WarnSaveFailed(const TableSaveResult& result)
{
    if (result.LeftAlone)
        Warn("The hotkeys could not be saved to " + TableFilePath() +
             ". It could not be read or backed up when the program started, so this run leaves it as it was.");
    else
        Warn("The hotkeys could not be saved to " + TableFilePath() + ". " + SystemReasonText(result.Error));
}

std::string UnreadableTableText()
{
    return TableFilePath() + " could not be read. " + SystemReasonText(TableFileLeftAlone) +
           " The program starts with no hotkeys and leaves the file as it is.";
}

std::string NoticeText(TableLoadNotice notice)
{
    switch (notice) {
    case TableLoadNotice::FirstStart: return HotkeyForm ? HotkeyForm->FirstStartText() : "";
    case TableLoadNotice::Unreadable: return UnreadableTableText();
    case TableLoadNotice::Repaired:
        if (EarlierBackupName.empty())
            return RepairedTableMessage;
        return std::string(RepairedTableMessage) + " The copy of an earlier damage is kept as " + EarlierBackupName +
               ".";
    case TableLoadNotice::BackupFailed: return UnbackedTableMessage;
    default: return "";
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
    WarnSaveFailed(result);
}

void THotkeyForm::OnTableLoadNotice(TMessage&)
{
    const std::string text = NoticeText(LoadNotice);
    LoadNotice = TableLoadNotice::None;  // told once
    if (!text.empty())
        Warn(text);
}

void THotkeyForm::SaveAtTheEnd()
{
    const bool changed = Table && !TableSaved && TableDiffersFromFile(*Table);
    const TableSaveResult result = SaveTableOnce();
    if (!result.Written && changed)
        WarnSaveFailed(result);
}
