/*
 * Defines the shared progress buffer, zeroed at start and so an empty string.
 */
#include "records/progress_line.h"

char progressText[1024];
