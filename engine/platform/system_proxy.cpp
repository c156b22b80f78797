/*
 * Translates the Internet Options' proxy texts into libcurl's forms by string work alone. The
 * proxy server is settled first, and without one for HTTPS the bypass list is not looked at. Each
 * bypass entry is then converted by itself: it sets the flag for names without a dot, joins the
 * comma-separated list, or is left out when it has no equivalent.
 */
#include "platform/system_proxy.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace qor::platform {
namespace {

// Runs of separators yield no empty items, so "a;;b" gives "a" and "b". At least one separator
// must be passed, since front() is taken.
std::vector<std::string> split_list(const std::string& text, const std::string& separators) {
    std::vector<std::string> items;
    std::string item;
    // The separator added at the end makes the loop store the last item as well.
    for (const char c : text + separators.front()) {
        if (separators.find(c) == std::string::npos) {
            item += c;
        } else if (!item.empty()) {
            items.push_back(item);
            item.clear();
        }
    }
    return items;
}

std::string lower_case(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool has_scheme(const std::string& address) { return address.find("://") != std::string::npos; }

// Windows' proxies without a scheme speak HTTP, and its "socks" entry means SOCKS version 4.
std::string with_scheme(const std::string& address, const std::string& scheme) {
    return has_scheme(address) ? address : scheme + "://" + address;
}

std::optional<std::string> proxy_for_https(const std::string& proxy_server) {
    const std::vector<std::string> entries = split_list(proxy_server, "; \t\r\n");
    if (entries.empty()) return std::nullopt;
    // One "=" anywhere makes the whole text a per-scheme list; otherwise the first entry serves
    // HTTPS too.
    const bool per_scheme = std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
        return entry.find('=') != std::string::npos;
    });
    if (!per_scheme) return with_scheme(entries.front(), "http");
    std::optional<std::string> socks;
    for (const std::string& entry : entries) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos || equals + 1 == entry.size()) continue;
        const std::string scheme = lower_case(entry.substr(0, equals));
        const std::string address = entry.substr(equals + 1);
        if (scheme == "https") return with_scheme(address, "http");
        if (scheme == "socks" && !socks) socks = with_scheme(address, "socks4");
    }
    return socks;
}

// Unlike split_list, this keeps empty parts, so "10..*" has an empty middle part and is refused as
// a pattern.
std::vector<std::string> split_at(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

bool is_octet(const std::string& part) {
    const auto is_digit = [](unsigned char c) { return std::isdigit(c) != 0; };
    // The length and digit tests run first, so stoi cannot throw or overflow here.
    return !part.empty() && part.size() <= 3 && std::all_of(part.begin(), part.end(), is_digit) &&
           std::stoi(part) <= 255;
}

// "10.*" or "192.168.*.*" as the network it names in CIDR form ("10.0.0.0/8"); nothing for other texts.
std::optional<std::string> address_pattern_as_network(const std::string& pattern) {
    const std::vector<std::string> parts = split_at(pattern, '.');
    if (parts.size() > 4) return std::nullopt;
    std::size_t octets = 0;
    while (octets < parts.size() && is_octet(parts[octets])) ++octets;
    const bool rest_is_wildcards =
        std::all_of(parts.begin() + octets, parts.end(), [](const std::string& part) { return part == "*"; });
    // There must be leading octets, then at least one "*", and nothing but "*" after them:
    // "10.*.5" and "10.1*" are refused.
    if (octets == 0 || octets == parts.size() || !rest_is_wildcards) return std::nullopt;
    std::string network;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) network += '.';
        network += i < octets ? parts[i] : "0";
    }
    return network + "/" + std::to_string(8 * octets);
}

// One bypass entry in libcurl's form, or nothing when libcurl cannot express it.
std::optional<std::string> bypass_entry(const std::string& entry) {
    if (entry == "*") return entry;
    if (entry.find('*') == std::string::npos) return entry;
    // "*.example.com" becomes ".example.com". The search from index 1 turns away a second "*", as
    // in "*.example.*".
    if (entry.rfind("*.", 0) == 0 && entry.find('*', 1) == std::string::npos) return entry.substr(1);
    return address_pattern_as_network(entry);
}

}  // namespace

std::optional<ProxySettings> proxy_settings_from_windows_text(const std::string& proxy_server,
                                                              const std::string& bypass_list) {
    const std::optional<std::string> proxy = proxy_for_https(proxy_server);
    if (!proxy) return std::nullopt;
    ProxySettings settings;
    settings.proxy = *proxy;
    for (const std::string& entry : split_list(bypass_list, "; ,\t\r\n")) {
        if (lower_case(entry) == "<local>") {
            settings.bypass_names_without_dot = true;
        } else if (const auto converted = bypass_entry(entry)) {
            settings.no_proxy += (settings.no_proxy.empty() ? "" : ",") + *converted;
        }
    }
    return settings;
}

}  // namespace qor::platform
