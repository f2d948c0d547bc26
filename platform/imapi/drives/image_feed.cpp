#include "platform/imapi/drives/image_feed.h"

#include <algorithm>
#include <cstdlib>
#include <new>

ImageFeed::ImageFeed(ImageSource& source) : source_(&source), size_(source.Size()) {}

burn::burn_source* ImageFeed::Create(ImageSource& source) {
    // burn_source_free releases the struct with free(), so it comes from calloc.
    auto* result = static_cast<burn::burn_source*>(std::calloc(1, sizeof(burn::burn_source)));
    if (result == nullptr) throw std::bad_alloc();
    result->refcount = 1;
    result->read = ReadCallback;
    result->get_size = SizeCallback;
    result->set_size = SetSizeCallback;
    result->free_data = FreeCallback;
    result->data = new ImageFeed(source);
    return result;
}

ImageFeed* ImageFeed::Of(burn::burn_source* source) { return static_cast<ImageFeed*>(source->data); }

void ImageFeed::Detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = nullptr;
}

// libburn wants whole buffers: a short read is allowed only as the last one, so read until the
// buffer is full or the image ends. An image that ends before its announced size, or breaks,
// fails the read: padding it with zeros would close the disc with a damaged file system.
int ImageFeed::Read(unsigned char* buffer, int size) {
    if (size < 0) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    if (source_ == nullptr) return -1;
    int result = ReadLocked(buffer, size);
    if (result < 0) failed_ = true;
    return result;
}

int ImageFeed::ReadLocked(unsigned char* buffer, int size) {
    uint64_t wanted = std::min<uint64_t>(static_cast<uint64_t>(size), size_ - delivered_);
    uint64_t got = 0;
    while (got < wanted) {
        int64_t count = source_->Read(reinterpret_cast<uint8_t*>(buffer) + got, wanted - got);
        if (count <= 0 || static_cast<uint64_t>(count) > wanted - got) return -1;
        got += static_cast<uint64_t>(count);
    }
    delivered_ += got;
    return static_cast<int>(got);
}

bool ImageFeed::Complete() {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_ == size_;
}

bool ImageFeed::Untouched() {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_ == 0 && !failed_;
}

off_t ImageFeed::Size() const {
    off_t fixed = fixedSize_;
    return fixed > 0 ? fixed : static_cast<off_t>(size_);
}

int ImageFeed::SetSize(off_t size) {
    fixedSize_ = size;
    return 1;
}

int ImageFeed::ReadCallback(burn::burn_source* source, unsigned char* buffer, int size) {
    return Of(source)->Read(buffer, size);
}

off_t ImageFeed::SizeCallback(burn::burn_source* source) { return Of(source)->Size(); }

int ImageFeed::SetSizeCallback(burn::burn_source* source, off_t size) { return Of(source)->SetSize(size); }

// Called once by burn_source_free when the last reference goes; libburn frees the struct itself.
void ImageFeed::FreeCallback(burn::burn_source* source) {
    delete Of(source);
    source->data = nullptr;
}
