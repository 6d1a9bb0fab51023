#include "platform/ProgramPlace.h"

char ModulePath[256];
std::string ProgramFolder;
int IsNtPlatform = 0;
