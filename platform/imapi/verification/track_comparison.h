// The whole written track read back and compared, unit by unit, with the digests of what streamed
// to the recorder (track_digests.h). Each run of differing blocks is named by its blocks and by what
// they hold: the structures there, the files whose bytes are there, or padding. The same single
// read compares the files' bytes with their sources (files_along_track.h), and lets the blocks a
// recorder copied itself be compared with the digests of their sources' bytes.
#pragma once

#include <vector>

#include "platform/imapi/verification/disc_data_source.h"
#include "platform/imapi/verification/disc_structures.h"
#include "platform/imapi/verification/track_digests.h"
#include "platform/imapi/verification/verification_findings.h"

// False when the counter asked to stop (it advances by every block of the track, and of each file
// compared). `files` are sorted by their first block; *left receives those still to compare with
// CompareContents.
bool CompareTrack(const TrackDigests& digests, DiscBlocks& disc, const std::vector<DiscStructure>& structures,
                  std::vector<ContentCheck>& files, std::vector<ContentCheck>* left, Differences& differences,
                  VerifyCounter& counter);
