// The program's fixed texts as a user sees them, byte for byte, for tests that compare whole outputs.
#pragma once

#include <string>

// The banner's first line (the second tells the version, the third is empty).
inline const std::string kBannerFirstLine =
    "Command-line CD Recording utility for Windows XP and Windows Server 2003 \n";

inline const std::string kUsageText =
    "Usage:\tQuarrend [options] <filespec> [<filespec>]... \n"
    "options:\n"
    "\t-e[rase] - Erase disk before writing (quick)\n"
    "\t-f[ullerase] - Erase disk before writing (full)\n"
    "\t-r[ecorder]:<letter> - Use recorder <letter>\n"
    "\t-v[erbose] - Produce more output\n"
    "\t-eject - Eject disk after writing\n"
    "\t-i[mage]:<filespec> - Make disk bootable using image <filespec>. <filespec> should be an image of a "
    "bootable floppy\n"
    "Example:\n\tQuarrend -r:e -i:bootflpW98.img C:\\Data\\*.* \n\n";
