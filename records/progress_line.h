// The progress line last drawn on the console, shared by whatever prints progress: it is emptied
// before each stretch of progress output, so that the next line is not drawn over an old one.
#pragma once

extern char progressText[1024];
