#include <windows.h>
#include <wininet.h>

#include <array>
#include <memory>

#include "platform/system_proxy.h"
#include "platform/wide_text_win.h"

namespace qor::platform {
namespace {

struct GlobalFreer {
    void operator()(wchar_t* text) const { GlobalFree(text); }
};
using GlobalText = std::unique_ptr<wchar_t, GlobalFreer>;

std::string text_of(const GlobalText& text) { return text ? utf8_from_wide(text.get()) : std::string(); }

}  // namespace

// WinINet's view of the Internet Options, which is what the control panel edits. (WinHTTP's copy of
// them reads only the binary LAN settings, which wine, for one, does not keep.)
std::optional<ProxySettings> system_proxy() {
    std::array<INTERNET_PER_CONN_OPTIONW, 3> options{};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr;  // the LAN settings
    list.dwOptionCount = static_cast<DWORD>(options.size());
    list.pOptions = options.data();
    DWORD size = sizeof(list);
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size))
        return std::nullopt;
    const GlobalText proxy_server(options[1].Value.pszValue);
    const GlobalText bypass_list(options[2].Value.pszValue);
    if (!(options[0].Value.dwValue & PROXY_TYPE_PROXY) || !proxy_server) return std::nullopt;
    return proxy_settings_from_windows_text(text_of(proxy_server), text_of(bypass_list));
}

}  // namespace qor::platform
