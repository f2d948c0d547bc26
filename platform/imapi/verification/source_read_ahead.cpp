/*
 * Opens the sources of the files to compare through a queue that runs OpenAndLoad ahead of Take,
 * with Take doing that work itself when the queue hands nothing over or when a source has to be
 * opened on the caller's thread.
 */
#include "platform/imapi/verification/source_read_ahead.h"

#include "platform/imapi/iso/source_file_stream.h"

#include <utility>

SourceReadAhead::SourceReadAhead(std::vector<File> files)
    : files_(std::move(files)),
      queue_(files_.size(), kLimits,
             [this](size_t index, SourceFolder& folder) { return OpenAndLoad(files_[index], folder); }) {}

std::unique_ptr<SourceBytes> SourceReadAhead::Take(size_t index, std::string* problem) {
    Opened opened;
    if (!queue_.Take(index, &opened)) opened = OpenAndLoad(files_[index], folder_);
    if (opened.onCaller) {
        opened.source = std::make_unique<SourceBytes>(files_[index].check->staged, files_[index].check->size);
        if (!opened.source->Open(problem)) opened.source.reset();
        return std::move(opened.source);
    }
    // A failure met ahead of time is kept in the entry, since the caller's string is at hand only
    // here.
    if (!opened.source) *problem = opened.problem;
    return std::move(opened.source);
}

SourceReadAhead::Opened SourceReadAhead::OpenAndLoad(const File& file, SourceFolder& folder) {
    Opened opened;
    SourceSpan span;
    // Bytes that come through a stream of libisofs's are read on the caller's thread only.
    if (!SourceSpanOf(iso_file_get_stream(file.check->staged), &span)) {
        opened.onCaller = true;
        return opened;
    }
    opened.source = std::make_unique<SourceBytes>(file.check->staged, file.check->size);
    if (!opened.source->Open(&opened.problem, &folder)) {
        opened.source.reset();
        return opened;
    }
    // When Preload answers false, `loaded` stays 0 and the opened source is handed over all the
    // same.
    if (opened.source->Preload(kPreloadBytes, file.stamped)) opened.loaded = file.check->size;
    return opened;
}
