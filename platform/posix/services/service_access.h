// The access rights of service control manager and service handles, and what the generic rights mean
// for each. The in-process manager grants every right that exists to every caller; a right that does
// not exist is refused.
#pragma once

#include <windows.h>

constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
constexpr DWORD SC_MANAGER_LOCK = 0x0008;
constexpr DWORD SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020;
constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002;
constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
constexpr DWORD SERVICE_PAUSE_CONTINUE = 0x0040;
constexpr DWORD SERVICE_INTERROGATE = 0x0080;
constexpr DWORD SERVICE_USER_DEFINED_CONTROL = 0x0100;
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr DWORD MAXIMUM_ALLOWED_ACCESS = 0x02000000;
constexpr DWORD GENERIC_EXECUTE_ACCESS = 0x20000000;
constexpr DWORD GENERIC_ALL_ACCESS = 0x10000000;

constexpr DWORD SC_MANAGER_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE |
                                        SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_LOCK |
                                        SC_MANAGER_QUERY_LOCK_STATUS | SC_MANAGER_MODIFY_BOOT_CONFIG;
constexpr DWORD SERVICE_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG |
                                     SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS | SERVICE_START |
                                     SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_INTERROGATE |
                                     SERVICE_USER_DEFINED_CONTROL;

// What the generic rights stand for on one kind of object.
struct GenericMapping {
    DWORD read, write, execute, all;
};

constexpr GenericMapping kManagerMapping = {
    READ_CONTROL | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
    READ_CONTROL | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
    READ_CONTROL | SC_MANAGER_CONNECT | SC_MANAGER_LOCK, SC_MANAGER_ALL_ACCESS};

constexpr GenericMapping kServiceMapping = {
    READ_CONTROL | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
        SERVICE_ENUMERATE_DEPENDENTS,
    READ_CONTROL | SERVICE_CHANGE_CONFIG,
    READ_CONTROL | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_INTERROGATE |
        SERVICE_USER_DEFINED_CONTROL,
    SERVICE_ALL_ACCESS};

// The specific rights a request stands for, or false when it asks for a right that does not exist.
inline bool MapRequestedAccess(DWORD requested, const GenericMapping& mapping, DWORD* granted) {
    DWORD specific = requested & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE_ACCESS | GENERIC_ALL_ACCESS |
                                   MAXIMUM_ALLOWED_ACCESS);
    if (specific & ~mapping.all) return false;
    if (requested & GENERIC_READ) specific |= mapping.read;
    if (requested & GENERIC_WRITE) specific |= mapping.write;
    if (requested & GENERIC_EXECUTE_ACCESS) specific |= mapping.execute;
    if (requested & (GENERIC_ALL_ACCESS | MAXIMUM_ALLOWED_ACCESS)) specific |= mapping.all;
    *granted = specific;
    return true;
}
