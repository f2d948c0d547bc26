// The banner with the program's version, and the usage text.
#pragma once

void PrintBanner();
int PrintUsage();
