// A private convention of the platform: the shell keeps the most recent folder listing for the next
// storage bound to the same folder (a wildcard binds one per match). Once the staged content goes
// to a disc no storage is bound any more, and a listing of a large folder is memory better given
// back: the disc-mastering engine lets it go when a recording starts.
#pragma once

void ForgetFolderListings();
