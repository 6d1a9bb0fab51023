// The real main window, shown, for the tests of its pictures and frame: the
// shell's notification area replaced by a recorder, the real pointer parked
// away from the window, and mouse messages sent to the form at a picture's
// own coordinates, as the form's routing hands them on.
#pragma once

#include "Hotkey/Hotkey.h"
#include "actions/TableFile.h"
#include "platform/TImage.h"
#include "platform/TImageList.h"
#include "platform/TTrayIcon.h"
#include "tests/support/MainFormHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace chrome {

// Fn slots 95 "1" (on) and 97 "3" (off), normal slot 0 Ctrl+Alt+A (on).
inline std::vector<uint8_t> SampleTable()
{
    return TableFileBytes([](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 30, ActMoveLeft, 10, 1);
        PutSlot(t, 95, FnModifier, 2, ActMaximize, 0, 1);
        PutSlot(t, 97, FnModifier, 4, ActMinimize, 0, 0);
        t.Header.NormalCount = 1;
    });
}

struct TrayCall {
    DWORD message;
    HICON icon;
    std::string tip;
};
inline std::vector<TrayCall> TrayCalls;

inline BOOL WINAPI RecordTrayCall(DWORD message, PNOTIFYICONDATAA data)
{
    TrayCalls.push_back({message, data->hIcon, data->szTip});
    return TRUE;
}

inline int CountTrayCalls(DWORD message)
{
    int count = 0;
    for (const TrayCall& call : TrayCalls)
        count += call.message == message ? 1 : 0;
    return count;
}

enum class Mouse { Move, LeftDown, LeftUp, RightDown, RightUp };

// Which entry of the list the picture shows, or -1.
inline int ShownEntry(TImage* picture, const TImageList* looks)
{
    TBitmap* shown = picture->Picture.Bitmap();
    for (int i = 0; i < looks->Count(); ++i) {
        TBitmap entry;
        looks->GetBitmap(i, &entry);
        if (entry.Width() != shown->Width() || entry.Height() != shown->Height())
            continue;
        bool same = true;
        for (int y = 0; y < entry.Height() && same; ++y)
            same = std::memcmp(entry.ScanLine(y), shown->ScanLine(y), size_t(entry.Width()) * 3) == 0;
        if (same)
            return i;
    }
    return -1;
}

class ChromeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImageButtonState = 0;
        ImageButtonPressed = 0;
        WindowButtonCaptureActive = 0;
        WindowButtonState = 0;
        WindowButtonPressed = 0;
        WindowButtonBase = 0;
        TTrayIcon::NotifyIconFunction.Replace(RecordTrayCall);
        // Real pointer moves over the window would mix with the sent ones.
        SetCursorPos(2, 2);
        StartWindow();
    }

    // A new main window from the sample table in a new folder, shown.
    void StartWindow()
    {
        harness_.reset();
        TrayCalls.clear();
        folder_ = MakeScratchFolder("chrome");
        WriteWholeFile(folder_ + "Hotkey.tbl", SampleTable());
        harness_ = std::make_unique<MainFormHarness>(folder_);
        form_ = harness_->Form();
        harness_->ShowAndActivate();
        // The icon follows once the shown window is idle.
        PumpUntil([this] { return form_->MainFormTrayIcon->Visible(); });
    }

    void TearDown() override
    {
        harness_.reset();
    }

    // A mouse message at (x, y) of the picture, sent to the form.
    void Send(TImage* picture, Mouse action, int x, int y)
    {
        static const struct {
            UINT message;
            WPARAM keys;
        } messages[] = {{WM_MOUSEMOVE, 0},
                        {WM_LBUTTONDOWN, MK_LBUTTON},
                        {WM_LBUTTONUP, 0},
                        {WM_RBUTTONDOWN, MK_RBUTTON},
                        {WM_RBUTTONUP, 0}};
        const auto& m = messages[int(action)];
        SendMessageA(form_->Handle(), m.message, m.keys,
                     MAKELPARAM(WORD(picture->Left + x), WORD(picture->Top + y)));
    }

    // Moves onto the picture, then presses and releases the left button there.
    void Click(TImage* picture, int x, int y)
    {
        Send(picture, Mouse::Move, x, y);
        Send(picture, Mouse::LeftDown, x, y);
        Send(picture, Mouse::LeftUp, x, y);
    }

    std::string folder_;
    std::unique_ptr<MainFormHarness> harness_;
    THotkeyForm* form_ = nullptr;
};

}  // namespace chrome
