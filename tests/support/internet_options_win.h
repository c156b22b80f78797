// The current user's Internet Options proxy (the values the control panel keeps under
// HKCU\...\Internet Settings), set for one scope and put back as they were afterwards.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::test {

// Reads three registry values on construction, lets set and clear change them, and writes the
// earlier ones back on destruction. One key handle stays open for the whole lifetime and serves
// every read and write. A value that did not exist is remembered as an empty optional, so that
// restoring deletes it instead of leaving an empty one.
class InternetOptionsProxy {
public:
    InternetOptionsProxy() {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, KEY, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot open the Internet Settings key");
        // Filled in the order of NAMES, since the destructor pairs the two by index.
        for (const wchar_t* name : NAMES) earlier_.push_back(read(name));
    }
    ~InternetOptionsProxy() {
        for (std::size_t i = 0; i < NAMES.size(); ++i) restore(NAMES[i], earlier_[i]);
        RegCloseKey(key_);
    }
    // A copy would restore the values and close the same key handle a second time.
    InternetOptionsProxy(const InternetOptionsProxy&) = delete;
    InternetOptionsProxy& operator=(const InternetOptionsProxy&) = delete;

    // "Use a proxy server" on or off, the server ("host:port" or "https=host:port;..."), and the
    // bypass list ("*.example;10.*;<local>").
    void set(bool enabled, const std::wstring& server, const std::wstring& bypass) {
        const DWORD enable = enabled ? 1 : 0;
        // A failed write throws and leaves the values written before it changed until the
        // destructor restores them.
        write(L"ProxyEnable", REG_DWORD, reinterpret_cast<const BYTE*>(&enable), sizeof(enable));
        write_text(L"ProxyServer", server);
        write_text(L"ProxyOverride", bypass);
    }
    void clear() {
        // Deleting a value that is absent only returns an error code, ignored here, so clear may
        // be repeated.
        for (const wchar_t* name : NAMES) RegDeleteValueW(key_, name);
    }

private:
    struct Value {
        // Kept so that a value goes back with the registry type it had, whatever that was.
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    static constexpr const wchar_t* KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    static constexpr std::array<const wchar_t*, 3> NAMES{L"ProxyEnable", L"ProxyServer", L"ProxyOverride"};

    std::optional<Value> read(const wchar_t* name) const {
        Value value;
        DWORD size = 0;
        // The first query passes no buffer and only learns the type and the size in bytes, 4 for a
        // REG_DWORD; the second fetches the data.
        if (RegQueryValueExW(key_, name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        value.data.resize(size);
        RegQueryValueExW(key_, name, nullptr, &value.type, value.data.data(), &size);
        return value;
    }
    // Unlike write, this does not throw, as it runs in the destructor.
    void restore(const wchar_t* name, const std::optional<Value>& value) {
        if (value) {
            RegSetValueExW(key_, name, 0, value->type, value->data.data(),
                           static_cast<DWORD>(value->data.size()));
        } else {
            RegDeleteValueW(key_, name);
        }
    }
    void write(const wchar_t* name, DWORD type, const BYTE* data, DWORD size) {
        if (RegSetValueExW(key_, name, 0, type, data, size) != ERROR_SUCCESS)
            throw std::runtime_error("cannot write an Internet Settings value");
    }
    void write_text(const wchar_t* name, const std::wstring& text) {
        // The registry counts bytes, including the closing null: "a:80" has 4 characters, so (4 +
        // 1) * 2 = 10 bytes.
        write(name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    HKEY key_ = nullptr;
    std::vector<std::optional<Value>> earlier_;
};

}  // namespace qor::test
