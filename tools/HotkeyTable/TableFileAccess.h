// The real files behind the HotkeyTable commands: one implementation for
// Windows (the program's own table save), one for the native Linux build.
#pragma once

#include "tools/HotkeyTable/TableTextCommand.h"

TableTextFiles RealTableTextFiles();
