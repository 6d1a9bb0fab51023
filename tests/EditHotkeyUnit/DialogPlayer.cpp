/*
 * Plays scripted answers into two modal dialogs by wrapping their OnShow handlers. Each showing
 * runs the form's own handler first, then takes the next entry from a queue and leaves it to the
 * message loop, because OnShow runs before the modal loop can handle input. Steps wait as
 * zero-length timers in a map shared by the whole process, and a watchdog timer closes dialogs
 * that stay open too long. The destructor puts the original handlers back.
 */
#include "tests/EditHotkeyUnit/DialogPlayer.h"

#include "EditHotkeyUnit/EditHotkeyUnit.h"
#include "MessageUnit/MessageUnit.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::map<UINT_PTR, std::function<void()>>& PendingSteps()
{
    static std::map<UINT_PTR, std::function<void()>> steps;
    return steps;
}

void CALLBACK RunPendingStep(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer repeats until it is killed. It goes first because the step may pump messages itself
    // and would otherwise be started by the same timer again.
    KillTimer(nullptr, id);
    auto& steps = PendingSteps();
    const auto found = steps.find(id);
    if (found == steps.end())
        return;
    // The step is taken out of the map before it runs, since it may call Later and so change the
    // map.
    const std::function<void()> step = std::move(found->second);
    steps.erase(found);
    step();
}

// A dialog left open would hang the test: close it and say so.
void CALLBACK CloseForgottenDialogs(HWND, UINT, UINT_PTR, DWORD)
{
    for (TForm* form : {static_cast<TForm*>(MessageForm), static_cast<TForm*>(EditHotkeyForm)}) {
        if (form && form->Visible) {
            ADD_FAILURE() << "a dialog was left open";
            PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
        }
    }
}

constexpr UINT WatchdogMs = 15000;

}  // namespace

DialogPlayer::DialogPlayer() : messageShow_(MessageForm->OnShow), editShow_(EditHotkeyForm->OnShow)
{
    MessageForm->OnShow = [this](TObject* sender) {
        messageShow_(sender);
        AnswerMessage();
    };
    EditHotkeyForm->OnShow = [this](TObject* sender) {
        editShow_(sender);
        PlayEditDialog();
    };
    watchdog_ = SetTimer(nullptr, 0, WatchdogMs, CloseForgottenDialogs);
}

DialogPlayer::~DialogPlayer()
{
    KillTimer(nullptr, watchdog_);
    if (MessageForm)
        MessageForm->OnShow = messageShow_;
    if (EditHotkeyForm)
        EditHotkeyForm->OnShow = editShow_;
}

void DialogPlayer::Answer(std::initializer_list<int> results)
{
    answers_.insert(answers_.end(), results);
}

void DialogPlayer::OnEditDialog(EditStep step)
{
    steps_.push_back(std::move(step));
}

void DialogPlayer::Later(std::function<void()> step)
{
    // Without a window SetTimer chooses the id itself, so the map entry can only be made
    // afterwards. That is early enough: the callback runs from this thread's message loop.
    const UINT_PTR id = SetTimer(nullptr, 0, 0, RunPendingStep);
    PendingSteps()[id] = std::move(step);
}

std::vector<std::string> DialogPlayer::MessageTexts() const
{
    std::vector<std::string> texts;
    for (const Message& message : Messages)
        texts.push_back(message.Text);
    return texts;
}

// The keys wait in the queue until the modal loop runs.
void DialogPlayer::AnswerMessage()
{
    Messages.push_back({MessageForm->TitleText, MessageForm->MessageText, MessageForm->ShowCancel});
    int answer = mrOk;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    HWND dialog = MessageForm->Handle();
    // For Cancel the Right key goes ahead of Enter; Enter alone gives OK.
    if (answer == mrCancel)
        PostMessageA(dialog, WM_KEYDOWN, VK_RIGHT, 0);
    PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
}

void DialogPlayer::PlayEditDialog()
{
    ++EditShowings;
    EditStep step = [](TEditHotkeyForm& dialog) { dialog.CancelLabelClick(nullptr); };
    if (!steps_.empty()) {
        step = std::move(steps_.front());
        steps_.pop_front();
    }
    // The step is captured by value, as the local is gone when the timer fires.
    Later([step] { step(*EditHotkeyForm); });
}

void PostPointerMove(TForm* form, int x, int y)
{
    PostMessageA(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}
