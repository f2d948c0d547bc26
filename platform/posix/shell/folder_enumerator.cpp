#include "shell/folder_enumerator.h"

#include <windows.h>

#include <algorithm>

#include "com/task_memory.h"
#include "platform/com_object.h"
#include "platform/folder_seek.h"
#include "shell/ntfs_name_order.h"

namespace {

class CFolderEnumerator final : public ComObject<ComInterface<IEnumSTATSTG, IID_IEnumSTATSTG>,
                                                 ComInterface<IFolderSeek, IID_IFolderSeek>> {
public:
    CFolderEnumerator(std::shared_ptr<const FolderListing> listing, size_t position)
        : listing_(std::move(listing)), position_(position) {}

    // A folder staged whole runs this for every entry: the record is filled field by field from the
    // listing's, and the name is copied in one step.
    HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override {
        if (rgelt == nullptr && celt > 0) return STG_E_INVALIDPOINTER;
        ULONG fetched = 0;
        const FolderEntry* entries = listing_->entries.data();
        const char16_t* names = listing_->names.data();
        const size_t count = listing_->entries.size();
        size_t position = position_;
        const size_t end = count - position < celt ? count : position + celt;
        while (position < end) {
            const FolderEntry& entry = entries[position];
            STATSTG& record = rgelt[fetched];
            record.pwcsName = TaskMemoryCopy(names + entry.nameOffset, entry.nameLength + 1);
            if (record.pwcsName == nullptr) {
                position_ = position;
                ForgetDelivered(rgelt, fetched, pceltFetched);
                return STG_E_INSUFFICIENTMEMORY;
            }
            record.type = entry.type;
            record.cbSize.QuadPart = entry.size;
            record.mtime = entry.modified;
            record.ctime = entry.created;
            record.atime = entry.accessed;
            record.grfMode = 0;
            record.grfLocksSupported = 0;
            record.clsid = CLSID{};
            record.grfStateBits = 0;
            record.reserved = entry.skipped;
            ++position;
            ++fetched;
        }
        position_ = position;
        if (pceltFetched) *pceltFetched = fetched;
        return fetched == celt ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG celt) override {
        size_t left = listing_->entries.size() - position_;
        size_t skipped = celt < left ? celt : left;
        position_ += skipped;
        return skipped == celt ? S_OK : S_FALSE;
    }

    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }

    HRESULT Clone(IEnumSTATSTG** clone) override {
        if (clone == nullptr) return STG_E_INVALIDPOINTER;
        *clone = NewFolderEnumerator(listing_, position_);
        return S_OK;
    }

    // The listing is sorted by PrecedesInNtfsOrder, whose first criterion is CompareNtfsKeys: the
    // entries below a name's key are a prefix of it, found by binary search.
    HRESULT SkipToNames(ULONG count, const LPCOLESTR* names) override {
        if (count == 0) return S_OK;
        if (names == nullptr) return E_INVALIDARG;
        const std::vector<FolderEntry>& entries = listing_->entries;
        size_t target = entries.size();
        for (ULONG i = 0; i < count; ++i) {
            if (names[i] == nullptr) return E_INVALIDARG;
            const std::u16string_view name(names[i]);
            auto first = std::partition_point(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
                return CompareNtfsKeys(listing_->ViewOf(entry), name) < 0;
            });
            target = std::min(target, static_cast<size_t>(first - entries.begin()));
        }
        position_ = std::max(position_, target);
        return S_OK;
    }

    HRESULT HoldsName(LPCOLESTR name, BOOL* held) override {
        if (name == nullptr || held == nullptr) return E_INVALIDARG;
        const std::u16string_view wanted(name);
        const std::vector<FolderEntry>& entries = listing_->entries;
        auto first = std::partition_point(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
            return PrecedesInNtfsOrder(listing_->ViewOf(entry), wanted);
        });
        *held = first != entries.end() && listing_->ViewOf(*first) == wanted;
        return S_OK;
    }

    HRESULT FactsOf(LPCOLESTR name, ListedFileFacts* facts) override {
        if (name == nullptr || facts == nullptr) return E_INVALIDARG;
        const FolderEntry* entry = EntrySpelled(name);
        if (entry == nullptr || entry->type != STGTY_STREAM) return S_FALSE;
        *facts = entry->facts;
        return S_OK;
    }

    HRESULT TypeOf(LPCOLESTR name, DWORD* type) override {
        if (name == nullptr || type == nullptr) return E_INVALIDARG;
        const FolderEntry* entry = EntrySpelled(name);
        if (entry == nullptr) return S_FALSE;
        *type = entry->type;
        return S_OK;
    }

private:
    // The entry spelled exactly `name`, or null.
    const FolderEntry* EntrySpelled(LPCOLESTR name) const {
        const std::u16string_view wanted(name);
        const std::vector<FolderEntry>& entries = listing_->entries;
        // A walk asks about the entry it was just given: that one is looked at before any search.
        if (position_ > 0 && position_ <= entries.size() && listing_->ViewOf(entries[position_ - 1]) == wanted)
            return &entries[position_ - 1];
        auto found = std::partition_point(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
            return PrecedesInNtfsOrder(listing_->ViewOf(entry), wanted);
        });
        // Names that differ only in case sort level with each other: the exact one is among them.
        for (; found != entries.end() && !PrecedesInNtfsOrder(wanted, listing_->ViewOf(*found)); ++found) {
            if (listing_->ViewOf(*found) == wanted) return &*found;
        }
        return nullptr;
    }

    // A call that fails hands nothing out: the names already copied are freed and the records
    // delivered by this call are given back to the enumeration.
    void ForgetDelivered(STATSTG* rgelt, ULONG fetched, ULONG* pceltFetched) {
        for (ULONG i = 0; i < fetched; ++i) {
            CoTaskMemFree(rgelt[i].pwcsName);
            rgelt[i].pwcsName = nullptr;
        }
        position_ -= fetched;
        if (pceltFetched) *pceltFetched = 0;
    }

    std::shared_ptr<const FolderListing> listing_;
    size_t position_;
};

}  // namespace

IEnumSTATSTG* NewFolderEnumerator(std::shared_ptr<const FolderListing> listing, size_t position) {
    auto* enumerator = new CFolderEnumerator(std::move(listing), position);
    enumerator->AddRef();
    return enumerator;
}
