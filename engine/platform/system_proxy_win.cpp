#include "platform/system_proxy.h"

#include "platform/wide_text_win.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>

namespace qor::platform {
namespace {

struct GlobalFreer {
    void operator()(wchar_t* text) const { GlobalFree(text); }
};
using GlobalText = std::unique_ptr<wchar_t, GlobalFreer>;

std::string text_of(const GlobalText& text) { return text ? utf8_from_wide(text.get()) : std::string(); }

}  // namespace

std::optional<ProxySettings> system_proxy() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return std::nullopt;
    const GlobalText auto_config_url(config.lpszAutoConfigUrl);
    const GlobalText proxy_server(config.lpszProxy);
    const GlobalText bypass_list(config.lpszProxyBypass);
    if (!proxy_server) return std::nullopt;
    return proxy_settings_from_windows_text(text_of(proxy_server), text_of(bypass_list));
}

}  // namespace qor::platform
