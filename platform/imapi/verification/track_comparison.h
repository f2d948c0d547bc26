// The whole written track read back and compared, unit by unit, with the digests of what streamed
// to the recorder (track_digests.h). Each run of differing blocks is named by its blocks and by what
// they hold: the structures there, the files whose bytes are there, or padding.
#pragma once

#include <vector>

#include "platform/imapi/verification/disc_data_source.h"
#include "platform/imapi/verification/disc_structures.h"
#include "platform/imapi/verification/track_digests.h"
#include "platform/imapi/verification/verification_findings.h"

// False when the counter asked to stop (it advances by every block of the track).
bool CompareTrack(const TrackDigests& digests, DiscBlocks& disc, const std::vector<DiscStructure>& structures,
                  const std::vector<ContentCheck>& files, Differences& differences, VerifyCounter& counter);
