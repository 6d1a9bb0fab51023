// Warnings and questions the actions put to the user. The windows layer
// sets how they are shown (the message dialog), so the actions include no
// form.
#pragma once

#include <string>

struct UserMessages {
    bool (*CanShow)() = nullptr;  // false while another message is open
    void (*Warn)(const std::string& text) = nullptr;
    bool (*Ask)(const std::string& question) = nullptr;  // true when the user chose OK
};
extern UserMessages ActionMessages;

// A message never covers another, and nothing is shown before the windows
// layer has set the messages up: a question is then not answered yes.
void WarnUser(const std::string& text);
bool AskUser(const std::string& question);
