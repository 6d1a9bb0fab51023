/*
 * Defines the shared values, empty or zero until they are set.
 */
#include "platform/ProgramPlace.h"

char ModulePath[ModulePathSize];
std::string ProgramFolder;
int IsNtPlatform = 0;
