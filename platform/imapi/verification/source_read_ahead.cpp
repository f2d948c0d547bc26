#include "platform/imapi/verification/source_read_ahead.h"

#include "platform/imapi/iso/source_file_stream.h"

#include <algorithm>
#include <system_error>
#include <utility>

SourceReadAhead::SourceReadAhead(std::vector<File> files)
    : files_(std::move(files)), opened_(files_.size()), ready_(files_.size(), 0) {
    if (files_.empty()) return;
    for (size_t worker = 0; worker < kWorkers; ++worker) {
        try {
            workers_.emplace_back([this] { Work(); });
            threaded_ = true;
        } catch (const std::system_error&) {
            // No thread to spare: the files are shared among those there are, or each source is
            // opened when it is asked for.
            break;
        }
    }
}

SourceReadAhead::~SourceReadAhead() {
    if (!threaded_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::unique_ptr<SourceBytes> SourceReadAhead::Take(size_t index, std::string* problem) {
    Opened opened;
    if (!threaded_) {
        opened = OpenAndLoad(files_[index], folder_);
    } else {
        std::unique_lock<std::mutex> lock(mutex_);
        // Files skipped (done with before their source was needed) are let go.
        for (; taken_ < index; ++taken_) {
            ahead_ -= opened_[taken_].loaded;
            opened_[taken_] = Opened();
        }
        if (done_ <= index) {
            // Caught up with the worker: waiting for a batch of files, not one, keeps the two
            // threads from waking each other for every file.
            wanted_ = std::min(index + kBatch, files_.size());
            takerWaits_ = true;
            if (workersWaiting_ && Roomy()) changed_.notify_all();
            changed_.wait(lock, [&] { return done_ >= wanted_ || (done_ > index && workersWaiting_); });
            takerWaits_ = false;
        }
        opened = std::move(opened_[index]);
        ahead_ -= opened.loaded;
        taken_ = index + 1;
        if (workersWaiting_ && Roomy()) changed_.notify_all();
    }
    if (opened.onCaller) {
        opened.source = std::make_unique<SourceBytes>(files_[index].check->staged, files_[index].check->size);
        if (!opened.source->Open(problem)) opened.source.reset();
        return std::move(opened.source);
    }
    if (!opened.source) *problem = opened.problem;
    return std::move(opened.source);
}

void SourceReadAhead::Work() {
    SourceFolder folder;
    for (;;) {
        size_t index;
        bool skipped;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!stop_ && !(next_ < taken_ + kAheadFiles && (ahead_ < kAheadBytes || next_ <= taken_))) {
                // Far enough ahead: on again once there is room for a batch.
                ++workersWaiting_;
                if (takerWaits_) changed_.notify_all();
                changed_.wait(lock, [&] { return stop_ || Roomy(); });
                --workersWaiting_;
            }
            if (stop_ || next_ >= files_.size()) return;
            index = next_++;
            skipped = index < taken_;
        }
        Opened opened = skipped ? Opened() : OpenAndLoad(files_[index], folder);
        std::lock_guard<std::mutex> lock(mutex_);
        if (index >= taken_) {
            ahead_ += opened.loaded;
            opened_[index] = std::move(opened);
        }
        ready_[index] = 1;
        while (done_ < files_.size() && ready_[done_]) ++done_;
        if (takerWaits_ && done_ >= wanted_) changed_.notify_all();
    }
}

// Whether the workers have room for a batch of files ahead.
bool SourceReadAhead::Roomy() const {
    return next_ + kBatch <= taken_ + kAheadFiles && (ahead_ <= kAheadBytes / 2 || next_ <= taken_);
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
    if (opened.source->Preload(kPreloadBytes, file.stamped)) opened.loaded = file.check->size;
    return opened;
}
