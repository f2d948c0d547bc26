#include "shell/folder_enumerator.h"

#include <windows.h>

#include "platform/com_object.h"
#include "platform/skipped_entries.h"

namespace {

class CFolderEnumerator final : public ComObject<ComInterface<IEnumSTATSTG, IID_IEnumSTATSTG>> {
public:
    CFolderEnumerator(std::shared_ptr<const FolderListing> listing, size_t position)
        : listing_(std::move(listing)), position_(position) {}

    HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override {
        if (rgelt == nullptr && celt > 0) return STG_E_INVALIDPOINTER;
        ULONG fetched = 0;
        const std::vector<FolderEntry>& entries = listing_->entries;
        while (fetched < celt && position_ < entries.size()) {
            const FolderEntry& entry = entries[position_];
            HRESULT hr = FillStatStg(listing_->ViewOf(entry), entry.status, STATFLAG_DEFAULT, 0, &rgelt[fetched]);
            if (SUCCEEDED(hr) && entry.skipped) {
                rgelt[fetched].type = STGTY_SKIPPED;
                rgelt[fetched].reserved = entry.skipped;
            }
            if (FAILED(hr)) {
                ForgetDelivered(rgelt, fetched, pceltFetched);
                return hr;
            }
            ++position_;
            ++fetched;
        }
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

private:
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
