/*
 * Reads the arguments from left to right into a fresh KeySourceOptions and stops at the first one
 * it cannot accept, with the reason in error. Options that take a value step the index past it,
 * and a repeated option overwrites its earlier value.
 */
#include "keysource/KeySourceOptions.h"

#include "table/StandInKeys.h"

#include <cstdlib>

const char* const KeySourceUsage =
    "Usage: HotkeyKeys.exe [--fn-key KEY] [--stop]\n"
    "KEY: apps, lwin, rwin, rctrl, ralt, scroll, pause, capslock or a virtual-key number.";

bool ParseKeySourceOptions(const std::vector<std::string>& args, KeySourceOptions& options, std::string& error)
{
    // Values the caller had set are lost, also when parsing fails later.
    options = KeySourceOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--stop") {
            options.Stop = true;
        } else if (args[i] == "--with-program") {
            options.WithProgram = true;
        } else if (args[i] == "--drop-hook") {
            options.DropHook = true;
        } else if (args[i] == "--desktop-switched") {
            options.DesktopSwitched = true;
        } else if (args[i] == "--hook-as-windows") {
            options.HookAsWindows = true;
        } else if (args[i] == "--as-build" && i + 1 < args.size()) {
            char* end = nullptr;
            options.OtherBuild = unsigned(std::strtoul(args[++i].c_str(), &end, 16));
            // The whole text must be used up: "1f" gives 31 and ends at the terminator, while "1g"
            // stops at the g and is refused.
            options.AsOtherBuild = *end == '\0';
            if (!options.AsOtherBuild) {
                error = "--as-build needs a build number in hexadecimal.";
                return false;
            }
        } else if (args[i] == "--out-of-reach" && i + 1 < args.size()) {
            options.OutOfReachProgram = args[++i];
        } else if (args[i] == "--fn-key") {
            if (i + 1 == args.size()) {
                error = "--fn-key needs a key.";
                return false;
            }
            options.FnStandIn = StandInKeyFromText(args[++i]);
            // 0 is the result for an unknown key, so it cannot be chosen to mean "none"; leaving
            // the option out does that.
            if (options.FnStandIn == 0) {
                error = "Unknown Fn stand-in key \"" + args[i] + "\".";
                return false;
            }
        } else {
            error = "Unknown option \"" + args[i] + "\".";
            return false;
        }
    }
    return true;
}
