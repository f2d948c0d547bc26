/*
 * Climbs from an open folder towards the root by descriptor, noting the device and inode of each
 * folder on the way, so the spelling of a path plays no part.
 */
#include "shell/containing_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

std::vector<FolderIdentity> ContainingFolders(int folderFd) {
    std::vector<FolderIdentity> folders;
    EntryStatus status;
    if (ReadEntryStatus(folderFd, "", true, &status) != 0) return folders;
    folders.push_back(status.identity);
    // The loop closes the descriptor it climbs from, so it works on a duplicate and the caller's
    // stays open.
    int current = dup(folderFd);
    while (current >= 0) {
        int parent = openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(current);
        current = parent;
        // The root is its own parent; a folder seen before ends the climb all the same.
        if (current < 0 || ReadEntryStatus(current, "", true, &status) != 0 ||
            std::find(folders.begin(), folders.end(), status.identity) != folders.end())
            break;
        folders.push_back(status.identity);
    }
    if (current >= 0) close(current);
    return folders;
}
