// The progress line: "n% done", redrawn in place after every chunk.
#pragma once

#include <windows.h>

// The percentage of total that copied is, rounded down. Computed in 64 bits so that media above
// 42,949,672 bytes show the right value; a total of 0 (the volume size is unknown) shows 0.
int ProgressPercent(ULONGLONG copied, ULONGLONG total);

// Erases the text now in textArea with one backspace print per character, then forms and prints
// the new text there.
void DrawProgress(LPSTR textArea, ULONGLONG copied, ULONGLONG total);
