// The six round command pictures as buttons: looks, shared state and
// capture as the pointer moves over the round face, and the command that a
// release on the face runs.
#include "MessageUnit/MessageUnit.h"
#include "platform/TListView.h"
#include "tests/Hotkey/ChromeFixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace chrome {
namespace {

// Puts a recorder in place of the commands, so a release on a face only adds the picture's tag to
// commands_, and the tests can follow looks, state and capture without a dialog stepping in.
class CommandPictureTest : public ChromeFixture {
protected:
    void SetUp() override
    {
        ChromeFixture::SetUp();
        CommandOfTagStandIn.Replace([this](int tag) { commands_.push_back(tag); });
    }

    // The look (0 normal, 1 hover, 2 pressed) the picture shows of its own
    // three, or -1 for anything else.
    int ShownLook(TImage* picture) const
    {
        // Each picture owns three consecutive entries of ImageList, starting at its tag times 3.
        // With tag 4 the entries are 12 to 14, so entry 13 gives look 1. An entry of another
        // picture, or the -1 of no match, ends as -1.
        const int entry = ShownEntry(picture, form_->ImageList);
        const int first = picture->Tag * 3;
        return entry >= first && entry < first + 3 ? entry - first : -1;
    }

    std::vector<int> commands_;
};

// One mouse message and what must hold right after it. x and y count from the picture's top left
// corner and may lie outside the picture, even below zero.
struct Step {
    Mouse action;
    int x, y;
    int look;       // shown afterwards
    int state;      // ImageButtonState afterwards
    bool captured;  // the picture holds the mouse afterwards
};

// The cases share one window, so each must end with look 0, state 0 and the mouse released, which
// is where the next one starts. The points fit a face of radius 14 around (14, 14): (14, 0) and
// (28, 14) are on its rim, while (2, 2) is about 17 away and off it. A press that began on the
// face keeps the capture even at (40, 14), and coming back shows look 2 again; a press on a corner
// never counts, so sliding onto the face gives only look 1 and the release runs nothing.
TEST_F(CommandPictureTest, LooksStateAndCaptureFollowThePointerOverTheRoundFace)
{
    TImage* picture = form_->DisableAllmage;  // tag 4
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> commands;
    } cases[] = {
        {"hover on the face's rim, leave through the corner, then the capture box",
         {{Mouse::Move, 14, 0, 1, 1, true},
          {Mouse::Move, 28, 14, 1, 1, true},
          {Mouse::Move, 0, 0, 0, 0, true},
          {Mouse::Move, 30, 30, 0, 0, true},
          {Mouse::Move, 31, 14, 0, 0, false}},
         {}},
        {"press, drag off and back, release on the face",
         {{Mouse::Move, 14, 14, 1, 1, true},
          {Mouse::LeftDown, 14, 14, 2, 2, true},
          {Mouse::Move, 40, 14, 0, 0, true},
          {Mouse::Move, 14, 14, 2, 2, true},
          {Mouse::LeftUp, 14, 14, 0, 0, false}},
         {4}},
        {"press, drag off, release off the face",
         {{Mouse::Move, 14, 14, 1, 1, true},
          {Mouse::LeftDown, 14, 14, 2, 2, true},
          {Mouse::Move, -5, 40, 0, 0, true},
          {Mouse::LeftUp, -5, 40, 0, 0, false}},
         {}},
        {"press and release on a corner outside the face",
         {{Mouse::Move, 2, 2, 0, 0, true}, {Mouse::LeftDown, 2, 2, 0, 0, true}, {Mouse::LeftUp, 2, 2, 0, 0, false}},
         {}},
        {"press on a corner, slide onto the face, release there",
         {{Mouse::Move, 2, 2, 0, 0, true},
          {Mouse::LeftDown, 2, 2, 0, 0, true},
          {Mouse::Move, 14, 14, 1, 1, true},
          {Mouse::LeftUp, 14, 14, 0, 0, false}},
         {}},
        {"the right button presses and releases as the left does",
         {{Mouse::Move, 28, 14, 1, 1, true},
          {Mouse::RightDown, 28, 14, 2, 2, true},
          {Mouse::RightUp, 28, 14, 0, 0, false}},
         {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        commands_.clear();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            Send(picture, step.action, step.x, step.y);
            EXPECT_EQ(ShownLook(picture), step.look);
            EXPECT_EQ(ImageButtonState, step.state);
            // Capture is checked twice, by the control that holds the mouse and by the shared
            // flag, because the two must change together.
            EXPECT_EQ(GetCaptureControl() == picture, step.captured);
            EXPECT_EQ(ImageCaptureActive, step.captured ? 1 : 0);
        }
        EXPECT_EQ(commands_, c.commands);
        EXPECT_EQ(ImageButtonPressed, 0);
    }
}

TEST_F(CommandPictureTest, MovingFromAddToDeleteHandsTheHoverOn)
{
    TImage* add = form_->AddHotkeyImage;
    TImage* remove = form_->DeleteHotkeyImage;
    Send(add, Mouse::Move, 14, 14);
    EXPECT_EQ(ShownLook(add), 1);
    // The first move over "Delete" still goes to "Add", which holds the mouse.
    Send(remove, Mouse::Move, 14, 14);
    // Not a duplicate: the move before this one only made "Add" drop its hover and the capture.
    // This one is the first to reach "Delete".
    Send(remove, Mouse::Move, 14, 14);
    EXPECT_EQ(ShownLook(add), 0);
    EXPECT_EQ(ShownLook(remove), 1);
    EXPECT_EQ(GetCaptureControl(), remove);
    EXPECT_TRUE(commands_.empty());
}

// What a command shows: the class of its modal dialog, closed at once by
// another thread as a user would, or nothing.
class DialogWatcher {
public:
    // The polling runs on its own thread because a modal dialog keeps the test's thread inside the
    // click until the dialog closes. The loop ends at the first dialog seen or when Stop is
    // called.
    DialogWatcher()
        : thread_([this] {
              while (!done_ && shown_.empty()) {
                  for (const char* dialogClass : {"TEditHotkeyForm", "TMessageForm"}) {
                      HWND dialog = FindProcessWindow(GetCurrentProcessId(), dialogClass);
                      // The dialog forms exist before they are shown, so finding the window is not
                      // enough; it must also be visible.
                      if (dialog && IsWindowVisible(dialog)) {
                          shown_ = dialogClass;
                          PostMessageA(dialog, WM_CLOSE, 0, 0);
                      }
                  }
                  Sleep(10);
              }
          })
    {
    }
    ~DialogWatcher() { Stop(); }
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    // Joins before reading shown_, which has no lock of its own. The joinable check lets the
    // destructor call this again after a test already has.
    std::string Stop()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        return shown_;
    }

private:
    std::atomic<bool> done_{false};
    std::string shown_;
    // Declared last so that done_ and shown_ are built before the thread starts to use them.
    std::thread thread_;
};

// Keeps the real commands, without the recorder of the other fixture.
class CommandOfPictureTest : public ChromeFixture {};

// The rows run in order on one window and build on each other. "Delete" comes before the row that
// selects an entry, and "Enable all" arms slot 97, so that "Disable all" then finds both 95 and 97
// armed. The register hook reports the slot, the unregister hook its distance from slot 95, so 97
// shows up as 2.
TEST_F(CommandOfPictureTest, EachPictureRunsTheCommandOfItsTag)
{
    using Hook = std::pair<std::string, int>;
    const char* const noDialog = "";
    const struct {
        const char* name;
        TImage* THotkeyForm::*picture;
        std::function<void(THotkeyForm&)> prepare;
        std::string dialog;
        std::string message;
        std::vector<Hook> hooks;
    } cases[] = {
        {"Add opens the edit dialog to add an Fn hotkey", &THotkeyForm::AddHotkeyImage, nullptr, "TEditHotkeyForm",
         "", {}},
        {"Delete with no row chosen warns", &THotkeyForm::DeleteHotkeyImage, nullptr, "TMessageForm",
         "You must choose a hotkey before your can delete it!", {}},
        {"Edit opens the edit dialog on the chosen row", &THotkeyForm::EditHotkeyImage,
         [](THotkeyForm& f) { f.FnHotkeyTableListView->Items[1]->SetSelected(true); }, "TEditHotkeyForm", "", {}},
        {"Enable all arms the disabled Fn slot", &THotkeyForm::EnableAlImage, nullptr, noDialog, "",
         {{"RegisterFnHotkey", 97}}},
        {"Disable all disarms both Fn slots", &THotkeyForm::DisableAllmage, nullptr, noDialog, "",
         {{"UnregisterFnHotkey", 0}, {"UnregisterFnHotkey", 2}}},
        {"Delete all asks first", &THotkeyForm::DeleteAlImage, nullptr, "TMessageForm",
         "Are you sure you want to delete all Fn hotkeys but S1?", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare)
            c.prepare(*form_);
        harness_->Hooks.clear();
        // Must be running before the click, which does not return while a modal dialog is open.
        DialogWatcher watcher;
        Click(form_->*c.picture, 14, 14);
        EXPECT_EQ(watcher.Stop(), c.dialog);
        if (c.dialog == "TMessageForm") {
            EXPECT_EQ(MessageForm->MessageText, c.message);
        }
        EXPECT_EQ(harness_->Hooks, c.hooks);
        EXPECT_TRUE(ObeysTableRules(*Table));
    }
    harness_->Hooks.clear();
    // Tags without a command must open no dialog and call no hook.
    for (int tag : {-1, 6, 8}) {
        DialogWatcher watcher;
        form_->RunCommandOfTag(tag);
        EXPECT_EQ(watcher.Stop(), noDialog) << tag;
    }
    EXPECT_TRUE(harness_->Hooks.empty());
}

}  // namespace
}  // namespace chrome
