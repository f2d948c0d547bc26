// The floppy image grabber.
#pragma once

#include <windows.h>

int PellowMain(int argumentCount, char** arguments);
void PrintSystemMessage(DWORD code);
