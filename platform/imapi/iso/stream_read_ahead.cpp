/*
 * Predicts the sequence in which libisofs will open the image's files and loads the small ones in
 * that sequence. The constructor fills order_ and positions_ and then starts the queue, whose
 * callback Load reads one file whole. Take turns a stream into its file's index and collects the
 * bytes from the queue. order_ must not change while the queue exists, since Load indexes it.
 */
#include "platform/imapi/iso/stream_read_ahead.h"

#include <algorithm>
#include <map>
#include <new>

#include "platform/imapi/iso/source_file_stream.h"
#include "platform/imapi/iso/source_reader.h"
#include "platform/imapi/iso/written_files.h"

namespace {

struct Written {
    IsoStream* stream;
    int weight;
};

}  // namespace

StreamReadAhead::StreamReadAhead(IsoImage* image, bool sorted) {
    // libisofs meets the files in its walk of the tree, folder by folder in name order, and keeps
    // one file per identity (links, Joliet copies), with the weight of the name it met first.
    auto before = [](IsoStream* a, IsoStream* b) { return iso_stream_cmp_ino(a, b, 0) < 0; };
    std::map<IsoStream*, size_t, decltype(before)> met(before);
    std::vector<Written> files;
    std::vector<std::vector<IsoStream*>> names;
    VisitFiles(iso_image_get_root(image), [&](IsoFile* file, bool written) {
        IsoStream* stream = iso_file_get_stream(file);
        if (!written || !stream) return;
        // A stream that compares equal to an earlier one gets that one's index: walking a, b and a
        // link to a gives two files, with a and the link both under names[0].
        auto found = met.emplace(stream, files.size());
        if (found.second) {
            files.push_back({stream, iso_file_get_sort_weight(file)});
            names.emplace_back();
        }
        names[found.first->second].push_back(stream);
    });
    // Then, when it sorts files, by weight, highest first; a stable sort keeps the walk's order
    // among equal weights.
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Weights 0, 5, 0, 5 give the order 1, 3, 0, 2.
    if (sorted)
        std::stable_sort(order.begin(), order.end(),
                         [&files](size_t a, size_t b) { return files[a].weight > files[b].weight; });
    for (size_t i : order) {
        IsoStream* stream = files[i].stream;
        const off_t size = iso_stream_get_size(stream);
        if (!IsSourceFileStream(stream) || size <= 0 || static_cast<uint64_t>(size) >= kSmallBytes) continue;
        // All names of a file share the index it is about to take in order_, so Take finds the
        // bytes whichever name's stream it is given.
        for (IsoStream* name : names[i]) positions_.emplace(name, order_.size());
        iso_stream_ref(stream);
        order_.push_back(stream);
    }
    queue_ = std::make_unique<ReadAheadQueue<Loaded, NoState>>(
        order_.size(), kLimits, [this](size_t index, NoState&) { return Load(index); });
}

StreamReadAhead::~StreamReadAhead() {
    // The queue goes first, because its callback reaches the streams through order_.
    queue_.reset();
    for (IsoStream* stream : order_) iso_stream_unref(stream);
}

bool StreamReadAhead::Take(IsoStream* stream, std::unique_ptr<uint8_t[]>* bytes) {
    auto found = positions_.find(stream);
    if (found == positions_.end()) return false;
    Loaded loaded;
    if (!queue_->Take(found->second, &loaded) || !loaded.bytes) return false;
    *bytes = std::move(loaded.bytes);
    return true;
}

StreamReadAhead::Loaded StreamReadAhead::Load(size_t index) const {
    Loaded loaded;
    SourceSpan span;
    if (!SourceSpanOf(order_[index], &span)) return loaded;
    SourceReader reader(span);
    reader.Quiet();
    if (!reader.Open()) return loaded;
    // Running out of memory gives an empty result, which Take reports as false just like a failed
    // read, instead of an exception.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[span.size]);
    if (!bytes || reader.Read(bytes.get(), span.size) != static_cast<int64_t>(span.size)) return loaded;
    loaded.bytes = std::move(bytes);
    loaded.loaded = span.size;
    return loaded;
}
