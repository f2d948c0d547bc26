#include "platform/imapi/image_recorder/extent_sharing.h"

#include <linux/magic.h>
#include <sys/vfs.h>

bool FolderSharesExtents(const std::string& folder) {
    struct statfs info;
    if (statfs(folder.c_str(), &info) != 0) return false;
    // ext4 and tmpfs copy every byte whatever its place; so do file systems not named here.
    return info.f_type == XFS_SUPER_MAGIC || info.f_type == BTRFS_SUPER_MAGIC;
}
