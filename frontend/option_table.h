// The option forms of the command line and what each one sets in Options.
#pragma once

// Applies one argument that begins with "-". The forms are tried in table order and compared case
// by case; an argument that matches none is ignored.
void ApplyOption(const char* argument);

// The number of a speed option: white space skipped, one optional sign, decimal digits up to the
// first other character; no digits read as 0, and values beyond the signed 32-bit range stop at
// its ends.
LONG ReadSpeedNumber(const char* text);
