// The user's system proxy settings, used for HTTPS requests when no proxy variable is set.
#pragma once

#include <optional>
#include <string>

namespace qor::platform {

struct ProxySettings {
    std::string proxy;     // libcurl's CURLOPT_PROXY form, with its scheme: "http://proxy.example:8080"
    std::string no_proxy;  // libcurl's CURLOPT_NOPROXY form: names and addresses separated by commas
    // The list's "<local>": host names without a dot go direct. libcurl has no form for it.
    bool bypass_names_without_dot = false;
};

// The proxy that the user's settings name for HTTPS requests, or nothing when they name none or cannot
// be read. Windows: the proxy server of the Internet Options (automatic configuration is not followed).
// Elsewhere: always nothing, the proxy variables say it all.
std::optional<ProxySettings> system_proxy();

// Internet Options texts in libcurl's form: the proxy server ("host:port", or per scheme as
// "http=a:80;https=b:443;socks=c:1080") and the bypass list ("*.example.com;10.*;<local>").
std::optional<ProxySettings> proxy_settings_from_windows_text(const std::string& proxy_server,
                                                              const std::string& bypass_list);

}  // namespace qor::platform
