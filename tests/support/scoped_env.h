// Sets or unsets an environment variable for one scope, then restores it.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#endif

#include <optional>
#include <string>

namespace qor::test {

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        old_ = read(name_);
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // The variable's value, as the program reads it; nothing when it is not set.
    static std::optional<std::string> read(const std::string& name);
    // Sets the variable for the rest of the process, or unsets it.
    static void write(const std::string& name, const std::optional<std::string>& value);

private:
    void apply(const std::optional<std::string>& value) const { write(name_, value); }

#ifdef _WIN32
    // The process environment of the wide API, which the program reads (not the C library's copy).
    static std::wstring wide(const std::string& utf8) {
        const int size =
            MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        std::wstring text(static_cast<std::size_t>(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
        return text;
    }

    static std::string utf8(const std::wstring& text) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                             0, nullptr, nullptr);
        std::string out(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                            nullptr);
        return out;
    }

    static std::optional<std::string> read_wide(const std::string& name) {
        std::wstring buffer(32768, L'\0');
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableW(wide(name).c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        buffer.resize(length);
        return utf8(buffer);
    }

#endif

    std::string name_;
    std::optional<std::string> old_;
};

#ifdef _WIN32
inline std::optional<std::string> ScopedEnv::read(const std::string& name) { return read_wide(name); }

inline void ScopedEnv::write(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableW(wide(name).c_str(), value ? wide(*value).c_str() : nullptr);
}
#else
inline std::optional<std::string> ScopedEnv::read(const std::string& name) {
    if (const char* value = getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

inline void ScopedEnv::write(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}
#endif

}  // namespace qor::test
