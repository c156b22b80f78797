// Win32 pieces the *_win.cpp files share: the owner of a handle, and the errors that only mean absence.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace qor::platform {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// Errors that only say that the path, or a part of it, is not there.
inline bool means_absent(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_NOT_READY:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_CANT_RESOLVE_FILENAME:  // a loop of links
            return true;
        default:
            return false;
    }
}

}  // namespace qor::platform
