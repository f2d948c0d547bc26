/*
 * Replaces parts of the program's environment with values chosen by a test and falls back to the
 * real Environment for those not set. Output and diagnostics are first offered to a capture, which
 * takes the text while it is active; otherwise they are printed as usual. Settings are guarded by
 * locks, as the program's threads may read them while a test changes them.
 */
#include "support/test_environment.h"

void OutputCapture::Begin() {
    std::lock_guard<std::mutex> hold(lock_);
    capturing_ = true;
    captured_.clear();
}

std::string OutputCapture::End() {
    std::lock_guard<std::mutex> hold(lock_);
    capturing_ = false;
    std::string text;
    // Swapping hands the text over and leaves the buffer empty in one step.
    text.swap(captured_);
    return text;
}

bool OutputCapture::Offer(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    if (capturing_) captured_ += text;
    // Read under the same lock as the append, so the answer matches what was done with the text:
    // true means it was kept and must not be printed.
    return capturing_;
}

void FakeEnvironment::SetExecutablePath(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    executable_ = path;
}

void FakeEnvironment::SetOpticalDrives(const std::vector<std::string>* drives) {
    std::lock_guard<std::mutex> hold(lock_);
    // Copies the list, so the caller's may go away. Null removes the override, while an empty list
    // is an override with no drives.
    opticalDrives_.reset(drives ? new std::vector<std::string>(*drives) : nullptr);
}

void FakeEnvironment::SetSystemFolders(const std::string* sysRoot, const std::string* devRoot) {
    std::lock_guard<std::mutex> hold(lock_);
    // Null is stored as an empty string, which the folder methods take as no override.
    sysRoot_ = sysRoot ? *sysRoot : std::string();
    devRoot_ = devRoot ? *devRoot : std::string();
}

std::string FakeEnvironment::DeviceFolder() {
    std::lock_guard<std::mutex> hold(lock_);
    return devRoot_.empty() ? Environment::DeviceFolder() : devRoot_;
}

std::string FakeEnvironment::KernelObjectFolder() {
    std::lock_guard<std::mutex> hold(lock_);
    return sysRoot_.empty() ? Environment::KernelObjectFolder() : sysRoot_;
}

void FakeEnvironment::Pause(DWORD milliseconds) {
    // Works on a local copy, so the function runs without lock_ held and a long pause does not
    // block other settings.
    std::function<void(DWORD)> pause = pause_.Get();
    if (pause)
        pause(milliseconds);
    else
        Environment::Pause(milliseconds);
}

void FakeEnvironment::ReadClock(SYSTEMTIME* time) {
    std::function<void(SYSTEMTIME*)> clock = clock_.Get();
    if (clock)
        clock(time);
    else
        Environment::ReadClock(time);
}

bool FakeEnvironment::ExecutablePath(std::string* path) {
    {
        // The inner scope frees the lock before the real lookup below.
        std::lock_guard<std::mutex> hold(lock_);
        if (!executable_.empty()) {
            *path = executable_;
            return true;
        }
    }
    return Environment::ExecutablePath(path);
}

std::vector<std::string> FakeEnvironment::OpticalDrives() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (opticalDrives_) return *opticalDrives_;
    }
    return Environment::OpticalDrives();
}

void FakeEnvironment::WriteOutput(const std::string& text) {
    if (!output.Offer(text)) Environment::WriteOutput(text);
}

void FakeEnvironment::WriteDiagnostic(const std::string& line) {
    if (!diagnostics.Offer(line)) Environment::WriteDiagnostic(line);
}

void FakeEnvironment::BeforeExit(int status) {
    std::function<void(int)> observer = exit_.Get();
    // Just an observer: it cannot change the status, and nothing happens when none is set.
    if (observer) observer(status);
}

FakeEnvironment& TestEnvironment() {
    // The static initializer runs once, even with several threads, so the fake is installed on the
    // first call and the same object is returned from then on.
    static FakeEnvironment* environment = [] {
        auto* made = new FakeEnvironment();  // never freed: threads may still print at exit
        UseEnvironment(made);
        return made;
    }();
    return *environment;
}
