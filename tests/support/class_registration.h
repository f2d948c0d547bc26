// Registers a class in the COM class registry for the life of one object: CoCreateInstance of the
// CLSID then calls the given function, which makes a new object with one reference (or fails).
#pragma once

#include <functional>

#include <objbase.h>

class ClassRegistration {
public:
    using Maker = std::function<HRESULT(REFIID iid, void** object)>;

    ClassRegistration(REFCLSID clsid, Maker maker, DWORD context = CLSCTX_INPROC_SERVER);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

    DWORD cookie() const { return cookie_; }
    // How many CreateInstance calls reached the factory.
    int created() const;

private:
    struct Factory;
    Factory* factory_;
    DWORD cookie_ = 0;
};
