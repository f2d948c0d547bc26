// Test doubles for the engine: a scripted RecorderDevice, an ImageSource of chosen bytes, an
// in-memory IStorage tree (optionally telling file paths as the folder storage does), and a
// progress sink that logs what it is told.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <imapi.h>

#include "platform/com_object.h"
#include "support/stub_storage.h"
#include "support/stub_stream.h"
#include "platform/file_system_path.h"
#include "platform/imapi/com/memory_stream.h"
#include "platform/imapi/recorder_device.h"

// Tests set the public fields before a run and read calls, written and speed after it. Only
// methods that go through Log leave an entry in calls; Path, DisplayNames, RecorderType,
// QueryMedia, MaxWriteSpeed and ReadBack are silent.
class FakeDevice : public RecorderDevice {
public:
    std::string path = "/dev/fake0";
    MediaState media;
    std::vector<std::string> calls;
    // Filled by Write and served by ReadBack. Write appends and never clears it, so a test that
    // writes twice with one device has to empty it in between.
    std::string written;
    // Answered only once all bytes are taken and the last progress call has let the write pass; a
    // cancel or a failing source wins over it.
    HRESULT writeResult = S_OK;
    LONG speed = 16;

    FakeDevice() {
        media.type = MEDIA_CDDA_CDROM;
        media.flags = MEDIA_WRITABLE | MEDIA_BLANK;
        media.freeBlocks = 1000;
        media.capacityBlocks = 1000;
    }
    std::string Path() const override { return path; }
    void DisplayNames(std::string* v, std::string* p, std::string* r) const override {
        *v = "Fake";
        *p = "Drive";
        *r = "0.1";
    }
    LONG RecorderType() const override { return RECORDER_CDR; }
    HRESULT Open() override { return Log("Open"); }
    HRESULT Close() override { return Log("Close"); }
    HRESULT QueryMedia(MediaState* state) override {
        *state = media;
        return S_OK;
    }
    LONG MaxWriteSpeed() override { return 16; }
    HRESULT SetWriteSpeed(LONG value) override {
        speed = value;
        return Log("SetWriteSpeed " + std::to_string(value));
    }
    HRESULT Erase(bool full) override { return Log(full ? "Erase full" : "Erase quick"); }
    // Needs a callable progress, as it is called without a check. Progress is asked before each
    // read and once more at the end: an image of 100 blocks, read 64 at a time, reports 0/100,
    // 64/100 and 100/100. A cancel on the first call leaves written untouched.
    HRESULT Write(ImageSource& source, const WriteProgress& progress) override {
        Log("Write");
        std::vector<uint8_t> buffer(64 * 2048);
        int64_t total = static_cast<int64_t>(source.Size() / 2048);
        while (written.size() < source.Size()) {
            if (progress(static_cast<int64_t>(written.size() / 2048), total)) return IMAPI_E_USERABORT;
            int64_t count = source.Read(buffer.data(), buffer.size());
            // The loop runs only while bytes are missing, so a count of 0 means the source ended
            // early and is an error like a negative one.
            if (count <= 0) return IMAPI_E_GENERIC;
            written.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(count));
        }
        if (progress(total, total)) return IMAPI_E_USERABORT;
        return writeResult;
    }
    HRESULT ReadBack(int64_t first, int64_t count, uint8_t* buffer, int64_t* blocksRead) override {
        const uint64_t start = static_cast<uint64_t>(first) * 2048;
        // The comparison comes first because the unsigned subtraction would wrap for a start past
        // the end. Only whole blocks count. With 10 blocks written, asking for 4 from block 8
        // copies 2, sets blocksRead to 2 and answers IMAPI_E_DISCINFO.
        const uint64_t available = start < written.size() ? (written.size() - start) / 2048 : 0;
        *blocksRead = std::min<int64_t>(count, static_cast<int64_t>(available));
        if (*blocksRead > 0) memcpy(buffer, written.data() + start, static_cast<size_t>(*blocksRead) * 2048);
        return *blocksRead == count ? S_OK : IMAPI_E_DISCINFO;
    }
    HRESULT Eject() override { return Log("Eject"); }

private:
    // Always succeeds, so Open, Close, SetWriteSpeed, Erase and Eject cannot fail on this device.
    HRESULT Log(const std::string& call) {
        calls.push_back(call);
        return S_OK;
    }
};

class BytesSource : public ImageSource {
public:
    explicit BytesSource(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    int64_t Read(uint8_t* buffer, size_t size) override {
        // position_ never passes the end, so the subtraction cannot wrap; at the end count is 0.
        size_t count = std::min(size, bytes_.size() - position_);
        memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return static_cast<int64_t>(count);
    }

protected:
    std::string bytes_;  // a fake built piece by piece appends here before reading starts

private:
    size_t position_ = 0;
};

// A stream that tells a file path, as the folder storage's streams do.
class PathStream final : public StubStream<ComObject<ComInterface<IStream, IID_IStream, IID_ISequentialStream>,
                                                      ComInterface<IFileSystemPath, IID_IFileSystemPath>>> {
public:
    explicit PathStream(std::string path) : path_(std::move(path)) {}
    // The pointer leads into this stream's own string: it is valid only while the stream lives,
    // and the caller must not free it.
    HRESULT GetAbsolutePath(LPCSTR* path) override {
        *path = path_.c_str();
        return S_OK;
    }

private:
    virtual ~PathStream() = default;
    std::string path_;
};

// An in-memory storage tree. Elements are listed in the order they were added.
class TreeStorage final : public StubStorage<ComObject<ComInterface<IStorage, IID_IStorage>>> {
public:
    // The caller owns the reference taken here and gives it back with Release.
    static TreeStorage* Create() {
        TreeStorage* storage = new TreeStorage();
        storage->AddRef();
        return storage;
    }
    // Adds a stream holding bytes (stashed by the engine).
    void AddBytes(const std::u16string& name, const std::string& bytes) {
        Element element;
        element.name = name;
        element.bytes = bytes;
        elements_.push_back(element);
    }
    // Adds a stream that tells the path of a file.
    void AddFile(const std::u16string& name, const std::string& path) {
        Element element;
        element.name = name;
        element.path = path;
        elements_.push_back(element);
    }
    // Adds a folder and answers it (owned by this storage).
    TreeStorage* AddFolder(const std::u16string& name) {
        Element element;
        element.name = name;
        // The reference from Create belongs to the element and is released in the destructor. The
        // caller of AddFolder gets a borrowed pointer and must not release it.
        element.folder = Create();
        elements_.push_back(element);
        return element.folder;
    }

    HRESULT OpenStream(const OLECHAR* name, void*, DWORD, DWORD, IStream** stream) override {
        const Element* element = Find(name);
        if (!element || element->folder) return STG_E_FILENOTFOUND;
        // A path that is not empty decides for a PathStream; otherwise the element is served from
        // its bytes.
        if (!element->path.empty()) {
            PathStream* path = new PathStream(element->path);
            path->AddRef();
            *stream = path;
            return S_OK;
        }
        CMemoryStream* memory = CMemoryStream::Create();
        memory->Write(element->bytes.data(), static_cast<ULONG>(element->bytes.size()), nullptr);
        LARGE_INTEGER start;
        start.QuadPart = 0;
        // Writing left the position at the end, so without this seek a reader would get no bytes.
        // Each open builds a new stream, so reading one does not move another.
        memory->Seek(start, STREAM_SEEK_SET, nullptr);
        *stream = memory;
        return S_OK;
    }
    HRESULT OpenStorage(const OLECHAR* name, IStorage*, DWORD, SNB, DWORD, IStorage** storage) override {
        const Element* element = Find(name);
        if (!element || !element->folder) return STG_E_FILENOTFOUND;
        // This reference is the caller's, on top of the one the element holds. Every open of the
        // name answers the same folder object.
        element->folder->AddRef();
        *storage = element->folder;
        return S_OK;
    }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** enumerator) override;

    // A set folder makes it a storage, a non-empty path a stream with a file path, and anything
    // else a stream of bytes. Copying an Element takes no reference on folder; the tree counts one
    // per entry in elements_.
    struct Element {
        std::u16string name;
        std::string bytes;
        std::string path;
        TreeStorage* folder = nullptr;
    };
    std::vector<Element> elements_;

private:
    virtual ~TreeStorage() {
        for (Element& element : elements_)
            if (element.folder) element.folder->Release();
    }
    // Names must match exactly, including case, and the first of two equal names wins. The pointer
    // holds only until elements_ grows.
    const Element* Find(const OLECHAR* name) const {
        for (const Element& element : elements_)
            if (element.name == name) return &element;
        return nullptr;
    }
};

class TreeEnumerator final : public ComObject<ComInterface<IEnumSTATSTG, IID_IEnumSTATSTG>> {
public:
    // Holds a reference so that the storage outlives the enumerator's use of it. Elements are read
    // by index from the live list, not from a copy.
    explicit TreeEnumerator(TreeStorage* storage) : storage_(storage) { storage_->AddRef(); }
    HRESULT Next(ULONG count, STATSTG* stats, ULONG* fetched) override {
        ULONG delivered = 0;
        while (delivered < count && position_ < storage_->elements_.size()) {
            const TreeStorage::Element& element = storage_->elements_[position_++];
            STATSTG& stat = stats[delivered++];
            memset(&stat, 0, sizeof stat);
            // One more character for the terminator: a name of 2 characters takes 6 bytes. The
            // caller owns the name and frees it with CoTaskMemFree.
            size_t bytes = (element.name.size() + 1) * sizeof(OLECHAR);
            stat.pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
            memcpy(stat.pwcsName, element.name.c_str(), bytes);
            stat.type = element.folder ? STGTY_STORAGE : STGTY_STREAM;
            // An element added by AddFile has no bytes and so shows a size of 0 here, whatever the
            // size of its file.
            stat.cbSize.QuadPart = element.bytes.size();
        }
        if (fetched) *fetched = delivered;
        // S_FALSE tells that fewer came than were asked for. With 3 elements, Next(2) gives 2 and
        // S_OK, and the following Next(2) gives 1 and S_FALSE.
        return delivered == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATSTG**) override { return E_NOTIMPL; }

private:
    virtual ~TreeEnumerator() { storage_->Release(); }
    TreeStorage* storage_;
    size_t position_ = 0;
};

// Defined down here because it needs the complete TreeEnumerator, and inline because it stands in
// a header.
inline HRESULT TreeStorage::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** enumerator) {
    TreeEnumerator* created = new TreeEnumerator(this);
    created->AddRef();
    *enumerator = created;
    return S_OK;
}

// Logs every notification; answers QueryCancel with `cancel` (or after `cancelAfterBlocks`).
class LoggingSink : public ComObject<ComInterface<IDiscMasterProgressEvents, IID_IDiscMasterProgressEvents>> {
public:
    // Add and block progress, preparing, closing and burn complete land here in order of arrival.
    // Device changes, track progress and erase complete leave no line.
    std::vector<std::string> log;
    bool cancel = false;
    // Negative switches this off; 0 cancels from the first block report on.
    LONG cancelAfterBlocks = -1;

    // A cancel is told as 0xFF, so the caller has to test for nonzero and not compare with 1.
    HRESULT QueryCancel(boolean* answer) override {
        *answer = cancel ? 0xFF : 0;
        return S_OK;
    }
    HRESULT NotifyPnPActivity() override { return S_OK; }
    HRESULT NotifyAddProgress(LONG done, LONG total) override {
        log.push_back("Add " + std::to_string(done) + "/" + std::to_string(total));
        return S_OK;
    }
    HRESULT NotifyBlockProgress(LONG done, LONG total) override {
        log.push_back("Block " + std::to_string(done) + "/" + std::to_string(total));
        // The cancel takes effect at the next QueryCancel, not here, and stays set until the test
        // clears it.
        if (cancelAfterBlocks >= 0 && done >= cancelAfterBlocks) cancel = true;
        return S_OK;
    }
    HRESULT NotifyTrackProgress(LONG, LONG) override { return S_OK; }
    HRESULT NotifyPreparingBurn(LONG) override {
        log.push_back("PreparingBurn");
        return S_OK;
    }
    HRESULT NotifyClosingDisc(LONG) override {
        log.push_back("ClosingDisc");
        return S_OK;
    }
    HRESULT NotifyBurnComplete(HRESULT status) override {
        char text[32];
        // The status is eight hex digits, so S_OK logs as "BurnComplete 00000000": 21 characters
        // and a terminator, which fit in text.
        snprintf(text, sizeof text, "BurnComplete %08x", static_cast<unsigned>(status));
        log.push_back(text);
        return S_OK;
    }
    HRESULT NotifyEraseComplete(HRESULT) override { return S_OK; }

private:
    // The test owns the sink; the count is only looked at.
    void Released(LONG) override {}
};
