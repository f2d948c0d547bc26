// The environment the test programs run in: the real one, except for what a test chooses. Each
// choice, while unset, leaves the real behaviour; the environment is put in place on first use.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "support/test_override.h"

// Text written to one channel, collected in memory instead while a capture runs.
class OutputCapture {
public:
    void Begin();
    std::string End();
    // Keeps the text and answers true while capturing; false when it is to be written.
    bool Offer(const std::string& text);

private:
    std::mutex lock_;
    bool capturing_ = false;
    std::string captured_;
};

class FakeEnvironment : public Environment {
public:
    // nullptr (or "") restores the real behaviour.
    void SetPause(std::function<void(DWORD)> pause) { pause_.Set(std::move(pause)); }
    void SetClock(std::function<void(SYSTEMTIME*)> clock) { clock_.Set(std::move(clock)); }
    void SetExecutablePath(const std::string& path);
    void SetOpticalDrives(const std::vector<std::string>* drives);
    // Fake trees in place of /sys and /dev (nullptr: the system's).
    void SetSystemFolders(const std::string* sysRoot, const std::string* devRoot);
    void SetExitObserver(std::function<void(int)> observer) { exit_.Set(std::move(observer)); }

    OutputCapture output;
    OutputCapture diagnostics;

    void Pause(DWORD milliseconds) override;
    void ReadClock(SYSTEMTIME* time) override;
    bool ExecutablePath(std::string* path) override;
    std::string DeviceFolder() override;
    std::string KernelObjectFolder() override;
    std::vector<std::string> OpticalDrives() override;
    void WriteOutput(const std::string& text) override;
    void WriteDiagnostic(const std::string& line) override;
    void BeforeExit(int status) override;

private:
    TestOverride<void(DWORD)> pause_;
    TestOverride<void(SYSTEMTIME*)> clock_;
    TestOverride<void(int)> exit_;
    std::mutex lock_;
    std::string executable_;
    std::string sysRoot_;
    std::string devRoot_;
    std::unique_ptr<std::vector<std::string>> opticalDrives_;
};

// The test programs' environment, in place from the first call on.
FakeEnvironment& TestEnvironment();

// Console output and diagnostics collected while a capture runs.
inline void ConsoleCaptureBegin() { TestEnvironment().output.Begin(); }
inline std::string ConsoleCaptureEnd() { return TestEnvironment().output.End(); }
inline void DiagnosticsCaptureBegin() { TestEnvironment().diagnostics.Begin(); }
inline std::string DiagnosticsCaptureEnd() { return TestEnvironment().diagnostics.End(); }
