// Files' bytes compared with their sources while the whole track is read back once, so that a
// verification reads each block of the disc a single time: the track comparison hands each range
// it read here, and the files whose bytes lie there are compared with their sources as
// content_comparison.h does (each named at its first difference, with the same words).
//
// Only files laid out in track order are served so: each extent after the previous file's, and
// all within the track. Any other (extents a damaged folder makes overlap, or that point past the
// track), and any file a failed read left unfinished, is left for CompareContents, which reads the
// disc again for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/imapi/verification/source_bytes.h"
#include "platform/imapi/verification/source_read_ahead.h"
#include "platform/imapi/verification/track_digests.h"
#include "platform/imapi/verification/verification_findings.h"

class FilesAlongTrack {
public:
    // Called with blocks of a run (file_runs.h) whose file still looks as it did when the recorder
    // copied it, when the disc's blocks differ from them: `source` holds the file's bytes for
    // `count` blocks from `block`, zeros after its end. (Blocks equal to the source's would add the
    // same share to both sides of the track's digests, so they are not handed over.)
    using RunBytes = std::function<void(int64_t block, int64_t count, const uint8_t* source)>;

    // Sorts `checks` by their first block; they must outlive this.
    FilesAlongTrack(std::vector<ContentCheck>& checks, const TrackDigests& digests, Differences& differences,
                    VerifyCounter& counter);
    ~FilesAlongTrack();
    FilesAlongTrack(const FilesAlongTrack&) = delete;
    FilesAlongTrack& operator=(const FilesAlongTrack&) = delete;

    // The track's blocks from `first` (`count` of them, in `bytes`), read in order; false when the
    // counter asked to stop.
    bool Compare(int64_t first, int64_t count, const uint8_t* bytes, const RunBytes& runBytes);
    // The files still to compare, once the track was read as far as it could be.
    std::vector<ContentCheck> Left();

private:
    struct Place;
    bool Serve(Place& place, int64_t first, int64_t end, const uint8_t* bytes, const RunBytes& runBytes);
    void HandRuns(Place& place, int64_t block, int64_t count, const uint8_t* source, const RunBytes& runBytes);
    bool Vouched(Place& place, int64_t run);
    bool InRuns(const ContentCheck& check) const;

    const TrackDigests& digests_;
    Differences& differences_;
    VerifyCounter& counter_;
    std::vector<const ContentCheck*> left_;
    std::vector<Place> served_;
    size_t next_ = 0;
    std::vector<uint8_t> source_;
    std::unique_ptr<SourceReadAhead> sources_;  // last: its thread stops before the rest goes
};
