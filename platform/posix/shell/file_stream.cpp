/*
 * Offers one regular file as a read-only stream. OpenFileStream checks the file, opens it and
 * hands the descriptor to a CFileStream, which closes it when destroyed. Read and Seek both work
 * on the descriptor's own file offset, so the object keeps no position. Stat also asks the
 * descriptor, so it describes the opened file even if the path has since come to mean another.
 */
#include "shell/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <windows.h>

#include "platform/com_object.h"
#include "platform/diagnostics.h"
#include "platform/file_system_path.h"
#include "shell/entry_status.h"
#include "shell/path_text.h"
#include "shell/storage_errors.h"

namespace {

class CFileStream final : public ComObject<ComInterface<IStream, IID_IStream, IID_ISequentialStream>,
                                           ComInterface<IFileSystemPath, IID_IFileSystemPath>> {
public:
    // Takes over the descriptor: whoever constructs the stream must not close it afterwards.
    CFileStream(int fd, std::string path, std::u16string name, DWORD mode)
        : fd_(fd), path_(std::move(path)), name_(std::move(name)), mode_(mode) {}
    ~CFileStream() override { close(fd_); }

    // Reads until the request is met or the file ends; fewer bytes than asked means the end.
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        if (buffer == nullptr && size > 0) return STG_E_INVALIDPOINTER;
        ULONG done = 0;
        while (done < size) {
            ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, size - done);
            // A signal can interrupt the call before it has read a byte; that is no error, so the
            // same read is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // The error number is saved at once because the calls that build and report the
                // message may change errno.
                int error = errno;
                ReportDiagnostic(PrintableName(path_), "cannot read: " + ErrnoText(error));
                if (read) *read = done;
                return StorageErrorFromErrno(error);
            }
            // With 60 bytes left and 100 asked for, one pass reads 60, the next reads 0 and ends
            // the loop, and the caller gets S_OK with a count of 60.
            if (n == 0) break;
            done += static_cast<ULONG>(n);
        }
        if (read) *read = done;
        return S_OK;
    }

    HRESULT Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        int whence = origin == STREAM_SEEK_SET ? SEEK_SET : origin == STREAM_SEEK_CUR ? SEEK_CUR
                   : origin == STREAM_SEEK_END ? SEEK_END : -1;
        if (whence < 0) return STG_E_INVALIDFUNCTION;
        // Moving past the end is allowed, and a Read there returns no bytes. A move to before the
        // start fails and leaves the position where it was.
        off_t position = lseek(fd_, static_cast<off_t>(move.QuadPart), whence);
        if (position < 0) return STG_E_INVALIDFUNCTION;
        if (newPosition) newPosition->QuadPart = static_cast<ULONGLONG>(position);
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // Writing is refused, so there is never a change to commit or to take back, and both calls
    // succeed.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        EntryStatus status;
        int error = ReadEntryStatus(fd_, "", false, &status);
        if (error != 0) return StorageErrorFromErrno(error);
        return FillStatStg(name_, status, flags, mode_, stat);
    }

    HRESULT Clone(IStream** clone) override {
        if (clone) *clone = nullptr;
        return E_NOTIMPL;
    }

    // The caller gets a pointer into the stream's own string: it must not free it, and it may use
    // it only while the stream lives.
    HRESULT GetAbsolutePath(LPCSTR* path) override {
        if (path == nullptr) return E_POINTER;
        *path = path_.c_str();
        return S_OK;
    }

private:
    int fd_;
    std::string path_;
    std::u16string name_;
    // The mode is only reported back by Stat; it does not decide what the stream permits.
    DWORD mode_;
};

}  // namespace

HRESULT OpenFileStream(const std::string& path, const std::u16string& name, DWORD mode, IStream** stream) {
    // Opening a device can act on it (a tape rewinds), so only what looks like a regular file is
    // opened; O_NONBLOCK keeps a FIFO that took its place meanwhile from waiting for a writer.
    struct stat info;
    // A link is followed here, so a link to a regular file can be opened.
    if (stat(path.c_str(), &info) != 0) return StorageErrorFromErrno(errno);
    if (!S_ISREG(info.st_mode)) return STG_E_FILENOTFOUND;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return StorageErrorFromErrno(errno);
    // The path may have come to lead elsewhere since the first check, so the descriptor itself is
    // checked for what was really opened. No stream owns it yet, so it is closed here on refusal.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return STG_E_FILENOTFOUND;
    }
    // Of the flags F_SETFL sets, only O_NONBLOCK was asked for at the open: clearing them all
    // clears it, without asking first.
    fcntl(fd, F_SETFL, 0);
    auto* opened = new CFileStream(fd, path, name, mode);
    *stream = opened;
    // This reference is the caller's; the final Release destroys the stream and closes the file.
    opened->AddRef();
    return S_OK;
}
