/*
 * Works out the percentage and redraws it over the previous text, whose length is taken from the
 * buffer before the new text replaces it.
 */
#include "pellow/progress.h"

#include <climits>

#include "platform/console.h"

int ProgressPercent(ULONGLONG copied, ULONGLONG total) {
    if (total == 0) return 0;
    // Multiplying first keeps the fraction: 737,280 of 1,474,560 gives 73,728,000 / 1,474,560 =
    // 50, where dividing first would give 0.
    ULONGLONG percent = copied * 100 / total;
    return percent > INT_MAX ? INT_MAX : static_cast<int>(percent);
}

void DrawProgress(LPSTR textArea, ULONGLONG copied, ULONGLONG total) {
    for (int i = lstrlenA(textArea); i > 0; --i) ConsolePrintf("\b");
    wsprintfA(textArea, "%d%% done", ProgressPercent(copied, total));
    ConsolePrintf("%s", textArea);
}
