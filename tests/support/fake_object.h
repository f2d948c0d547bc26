// What every recording fake shares: a name, the shared call log, chosen results and hooks per method.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <objbase.h>

#include <platform/com_object.h>

#include "support/fake_call_log.h"

class FakeObject {
public:
    FakeObject(std::string name, std::shared_ptr<FakeCallLog> log) : name_(std::move(name)), log_(std::move(log)) {}
    virtual ~FakeObject() = default;

    const std::string& name() const { return name_; }

    // The HRESULT that a method answers (S_OK unless chosen otherwise).
    std::map<std::string, HRESULT> results;
    // Run when a method is called, after the call is logged and before it answers.
    std::map<std::string, std::function<void()>> hooks;

protected:
    // Logs "<name>.<method>(<arguments>)", runs the hook, and answers the chosen result.
    HRESULT Call(const std::string& method, const std::string& arguments = "");
    void Log(const std::string& entry) { log_->Add(entry); }

private:
    std::string name_;
    std::shared_ptr<FakeCallLog> log_;
};

// A recording fake of a COM object: the shared IUnknown over the listed interfaces, starting with the
// test's own reference; each Release is logged as "<name>.Release -> <count left>", and the object goes
// at 0.
template <typename... Interfaces>
class FakeComObject : public ComObject<Interfaces...>, public FakeObject {
public:
    FakeComObject(std::string name, std::shared_ptr<FakeCallLog> log)
        : ComObject<Interfaces...>(1), FakeObject(std::move(name), std::move(log)) {}

    LONG refCount() const { return this->references(); }

protected:
    void Released(LONG left) override {
        Log(name() + ".Release -> " + std::to_string(left));
        ComObject<Interfaces...>::Released(left);
    }
};

// ASCII view of a wide string, for log entries ("(null)" for a null pointer).
std::string NarrowForLog(const WCHAR* text);
// "VolumeName=BSTR:Volume" style rendering of a property value, for log entries.
std::string DescribeValue(const PROPVARIANT& value);
