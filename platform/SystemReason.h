// The system's own words for an error code, as UTF-8, so that they can
// stand in one text with a path of any language.
#pragma once

#include <windows.h>

#include <string>

std::string SystemReasonText(DWORD error);
