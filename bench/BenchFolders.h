#pragma once
// The folders the bench programs are given on their command lines.
#include <string>

inline std::string WithBackslash(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}
