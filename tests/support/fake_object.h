// What every recording fake shares: a name, the shared call log, chosen results and hooks per method.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <objbase.h>

#include "support/fake_call_log.h"

class FakeObject {
public:
    FakeObject(std::string name, std::shared_ptr<FakeCallLog> log) : name_(std::move(name)), log_(std::move(log)) {}
    virtual ~FakeObject() = default;

    const std::string& name() const { return name_; }
    LONG refCount() const { return refCount_; }

    // The HRESULT that a method answers (S_OK unless chosen otherwise).
    std::map<std::string, HRESULT> results;
    // Run when a method is called, after the call is logged and before it answers.
    std::map<std::string, std::function<void()>> hooks;

protected:
    // Logs "<name>.<method>(<arguments>)", runs the hook, and answers the chosen result.
    HRESULT Call(const std::string& method, const std::string& arguments = "");
    ULONG AddReference();
    // Logs "<name>.Release -> <count>"; true when the count reached 0 and the object must go.
    bool DropReference(ULONG* count);
    void Log(const std::string& entry) { log_->Add(entry); }

private:
    std::string name_;
    std::shared_ptr<FakeCallLog> log_;
    LONG refCount_ = 1;  // the test's own reference
};

// ASCII view of a wide string, for log entries ("(null)" for a null pointer).
std::string NarrowForLog(const WCHAR* text);
// "VolumeName=BSTR:Volume" style rendering of a property value, for log entries.
std::string DescribeValue(const PROPVARIANT& value);
