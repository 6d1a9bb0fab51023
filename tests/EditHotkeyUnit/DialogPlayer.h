// Plays the user of the two dialogs from inside their modal loops, on the
// test's own thread: the message dialog is answered from a queue, and each
// showing of the edit dialog runs the next scripted step once the dialog is
// on screen.
#pragma once

#include "platform/TForm.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class TEditHotkeyForm;

class DialogPlayer {
public:
    using EditStep = std::function<void(TEditHotkeyForm& dialog)>;

    // Hooks the showing of MessageForm and EditHotkeyForm (both must exist).
    DialogPlayer();
    ~DialogPlayer();
    DialogPlayer(const DialogPlayer&) = delete;
    DialogPlayer& operator=(const DialogPlayer&) = delete;

    // Answers for the next message dialogs, mrOk or mrCancel; a showing
    // beyond them is answered OK.
    void Answer(std::initializer_list<int> results);
    // Steps for the next showings of the edit dialog; a showing without a
    // step is cancelled. A step closes the dialog itself.
    void OnEditDialog(EditStep step);
    // Forgets the steps no showing took.
    void DropUnplayedSteps() { steps_.clear(); }

    // Runs `step` on this thread once the messages waiting now are handled.
    static void Later(std::function<void()> step);

    struct Message {
        std::string Title;
        std::string Text;
        int ShowCancel;
    };
    std::vector<Message> Messages;
    int EditShowings = 0;

    // Just the texts, for comparing with a list of expected ones.
    std::vector<std::string> MessageTexts() const;

private:
    void AnswerMessage();
    void PlayEditDialog();

    TNotifyEvent messageShow_;
    TNotifyEvent editShow_;
    std::deque<int> answers_;
    std::deque<EditStep> steps_;
    UINT_PTR watchdog_ = 0;
};

// Posts a pointer move to a form at a client point.
void PostPointerMove(TForm* form, int x, int y);
