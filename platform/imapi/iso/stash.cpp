/*
 * Appends streams one after another to a single temporary file and tells the caller where each one
 * landed. Append creates the file on first use, copies in 1 MiB pieces from end_ on, and moves
 * end_ forward only once a stream is whole. Clear closes the descriptor, so a path handed out
 * earlier holds only until then, and the next Append starts a new file at offset 0.
 */
#include "platform/imapi/iso/stash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/imapi/error_mapping.h"
#include "platform/imapi/system_io.h"

namespace {

std::string StashFolder() {
    const char* folder = getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

Stash::~Stash() { Clear(); }

HRESULT Stash::Open() {
    if (fd_ >= 0) return S_OK;
    std::string path = StashFolder() + "/quarrend-stash-XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        ReportDiagnostic("cannot create the stash file in " + StashFolder(), ErrnoText(error));
        return error == ENOSPC ? IMAPI_E_NOTENOUGHDISKFORSTASH : ImapiErrorFromErrno(error);
    }
    unlink(name.data());
    fd_ = fd;
    end_ = 0;
    return S_OK;
}

HRESULT Stash::Append(IStream* stream, const std::string& name, StashedBytes* where) {
    HRESULT hr = Open();
    if (FAILED(hr)) return hr;
    where->path = Path();
    where->offset = end_;
    std::vector<char> buffer(1 << 20);
    uint64_t total = 0;
    for (;;) {
        ULONG read = 0;
        hr = stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &read);
        if (FAILED(hr)) {
            ReportDiagnostic("cannot read " + name, "stream error " + std::to_string(hr));
            return IMAPI_E_FILEACCESS;
        }
        if (read == 0) break;
        if (!PwriteAll(fd_, buffer.data(), read, end_ + total)) {
            int error = errno;
            ReportDiagnostic("cannot write the stash file for " + name, ErrnoText(error));
            return error == ENOSPC ? IMAPI_E_NOTENOUGHDISKFORSTASH : ImapiErrorFromErrno(error);
        }
        total += read;
    }
    // A copy that failed midway never gets here, so the next stream starts over its leftover
    // bytes. Streams of 3000 and 500 bytes get offsets 0 and 3000 and leave end_ at 3500.
    end_ += total;
    where->size = total;
    return S_OK;
}

std::string Stash::Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

void Stash::Clear() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    end_ = 0;
}
