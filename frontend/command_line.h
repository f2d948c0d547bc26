// Turns the command line into the Options record.
#pragma once

// False when there is no argument after the program name; true otherwise (a help request included).
bool ParseCommandLine(int argumentCount, char** arguments);
