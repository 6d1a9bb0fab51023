// The real main window, built in-process in a scratch program folder, as
// the start-up builds it: for tests that drive its handlers and messages.
#pragma once

#include "platform/TApplication.h"
#include "table/HotkeyTable.h"

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class THotkeyForm;

class MainFormHarness {
public:
    // Builds the main window in `folder` (a scratch folder is made when
    // empty), with whatever Hotkey.tbl / Taskcode.bin / Hotkey.ini it holds.
    // The key source hooks are recorded in Hooks. A folder without a table
    // is the program's first start there; its notice is told only when asked.
    explicit MainFormHarness(std::string folder = "", bool tellFirstStart = false);
    ~MainFormHarness();
    MainFormHarness(const MainFormHarness&) = delete;
    MainFormHarness& operator=(const MainFormHarness&) = delete;

    THotkeyForm* Form() const;
    const std::string& Folder() const { return folder_; }
    // Shows the window and waits for its first activation.
    void ShowAndActivate();
    // Ends the run as the program does: the form is freed (the table is saved).
    void Finish();

    std::vector<std::pair<std::string, int>> Hooks;
    TApplication App;

private:
    std::string folder_;
    bool finished_ = false;
};

// A table file's bytes for a table built by `fill` (which starts from zeros).
std::vector<uint8_t> TableFileBytes(const std::function<void(HotkeyTable&)>& fill);

// A slot with the given fields (reserved fields zero).
void PutSlot(HotkeyTable& table, int index, uint8_t modifier, uint8_t scanCode, uint8_t action, int32_t parameter,
             uint32_t enabled);
void PutPath(HotkeyTable& table, int record, const char* text);
