#include "PageNotOpenedReason.h"

namespace {

// The SE_ERR_* codes of shellapi.h, and the system errors of winerror.h
// they stand for.
struct Reason {
    std::uintptr_t instApp;
    unsigned long error;
};

constexpr unsigned long kErrorFileNotFound = 2;
constexpr unsigned long kErrorPathNotFound = 3;
constexpr unsigned long kErrorAccessDenied = 5;
constexpr unsigned long kErrorNotEnoughMemory = 8;
constexpr unsigned long kErrorBadFormat = 11;
constexpr unsigned long kErrorSharingViolation = 32;
constexpr unsigned long kErrorNoAssociation = 1155;
constexpr unsigned long kErrorDdeFail = 1156;
constexpr unsigned long kErrorDllNotFound = 1157;
constexpr unsigned long kErrorUnidentified = 1287;

constexpr Reason kReasons[] = {
    {2, kErrorFileNotFound},       // SE_ERR_FNF
    {3, kErrorPathNotFound},       // SE_ERR_PNF
    {5, kErrorAccessDenied},       // SE_ERR_ACCESSDENIED
    {8, kErrorNotEnoughMemory},    // SE_ERR_OOM
    {11, kErrorBadFormat},         // ERROR_BAD_FORMAT, as ShellExecute gives it
    {26, kErrorSharingViolation},  // SE_ERR_SHARE
    {27, kErrorNoAssociation},     // SE_ERR_ASSOCINCOMPLETE
    {28, kErrorDdeFail},           // SE_ERR_DDETIMEOUT
    {29, kErrorDdeFail},           // SE_ERR_DDEFAIL
    {30, kErrorDdeFail},           // SE_ERR_DDEBUSY
    {31, kErrorNoAssociation},     // SE_ERR_NOASSOC
    {32, kErrorDllNotFound},       // SE_ERR_DLLNOTFOUND
};

}  // namespace

// ShellExecuteEx does not always set the last error when it fails;
// hInstApp then still tells why.
unsigned long PageNotOpenedReason(unsigned long lastError, std::uintptr_t instApp)
{
    if (lastError != 0)
        return lastError;
    for (const Reason& reason : kReasons) {
        if (reason.instApp == instApp)
            return reason.error;
    }
    return kErrorUnidentified;
}
