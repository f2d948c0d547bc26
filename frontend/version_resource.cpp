// Quarrend's version resource. The banner shows the first, second and fourth number of its
// "FileVersion", which the build defines from the package's changelog (cmake/version.cmake).
#include <platform/version_resource.h>

VERSION_RESOURCE_DEFINE(QuarrendVersionResource) =
    VERSION_RESOURCE_BEGIN
    "\\StringFileInfo\\040904b0\\FileVersion\0" QUARREND_FILE_VERSION "\0"
    "\\StringFileInfo\\040904b0\\ProductName\0"
    "Command-line CD recording tool for Windows XP and Windows 2003\0"
    "\\StringFileInfo\\040904b0\\ProductVersion\0" "1, 0, 0, 0\0"
    VERSION_RESOURCE_END;
