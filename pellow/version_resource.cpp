// Pellow's version resource; the program itself never reads it.
#include <platform/version_resource.h>

VERSION_RESOURCE_DEFINE(PellowVersionResource) =
    VERSION_RESOURCE_BEGIN
    "\\StringFileInfo\\040904b0\\FileDescription\0" "Floppy disk image grabber\0"
    "\\StringFileInfo\\040904b0\\FileVersion\0" "1, 0, 0, 100\0"
    "\\StringFileInfo\\040904b0\\ProductName\0" "Floppy disk image grabber\0"
    "\\StringFileInfo\\040904b0\\ProductVersion\0" "1, 0, 0, 100\0"
    VERSION_RESOURCE_END;
