/*
 * Answers each switch query from scratch: the line is split into words, then the words are
 * compared in lower case. Both queries go through CommandWords, so quoting works the same for both
 * and no state is kept.
 */
#include "app/CommandLine.h"

#include <cctype>
#include <string>

namespace {

std::string Lowered(const std::string& word)
{
    std::string lower;
    for (char c : word)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsNormalSwitch(const std::string& word)
{
    const std::string lower = Lowered(word);
    return lower == "--normal" || lower == "/normal";
}

} // namespace

std::vector<std::string> CommandWords(const char* commandLine)
{
    std::vector<std::string> words;
    // A null command line counts as an empty one.
    if (!commandLine)
        return words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    // The closing null acts as a separator even inside quotes, so an unclosed quote still yields
    // its word.
    for (const char* p = commandLine;; ++p) {
        const char c = *p;
        if (c == '"') {
            quoted = !quoted;
            // Makes "" an empty word instead of nothing.
            inWord = true;
        } else if (c == '\0' || (!quoted && (c == ' ' || c == '\t'))) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            if (c == '\0')
                return words;
        } else {
            word += c;
            inWord = true;
        }
    }
}

bool HasNormalSwitch(const char* commandLine)
{
    for (const std::string& word : CommandWords(commandLine))
        if (IsNormalSwitch(word))
            return true;
    return false;
}

std::string FnKeySwitch(const char* commandLine)
{
    const std::vector<std::string> words = CommandWords(commandLine);
    // Stops before the last word, which has no value after it.
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (Lowered(words[i]) == "--fn-key" || Lowered(words[i]) == "/fn-key")
            return words[i + 1];
    return "";
}
