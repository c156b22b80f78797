/*
 * Checks how the proxy and bypass texts of Windows turn into a proxy address, a comma-separated
 * exception list and a flag for names without a dot. The conversion works on plain strings, so the
 * table runs on any platform. Outside Windows one more test expects no system proxy at all.
 */
#include "platform/system_proxy.h"

#include <gtest/gtest.h>

namespace {

using qor::platform::proxy_settings_from_windows_text;

struct ProxyCase {
    const char* name;
    std::string proxy_server;
    std::string bypass_list;
    std::optional<std::string> proxy;  // nothing: no proxy for HTTPS
    std::string no_proxy;
    bool bypass_names_without_dot;
};

class WindowsProxyText : public testing::TestWithParam<ProxyCase> {};

// Where no proxy is expected, the test ends once both sides agree on that; no_proxy and the flag
// of such a case are not compared.
TEST_P(WindowsProxyText, GivesTheHttpsProxyInLibcurlForm) {
    const ProxyCase& c = GetParam();
    const auto settings = proxy_settings_from_windows_text(c.proxy_server, c.bypass_list);
    ASSERT_EQ(settings.has_value(), c.proxy.has_value());
    if (!settings) return;
    EXPECT_EQ(settings->proxy, *c.proxy);
    EXPECT_EQ(settings->no_proxy, c.no_proxy);
    EXPECT_EQ(settings->bypass_names_without_dot, c.bypass_names_without_dot);
}

const ProxyCase proxy_cases[] = {
    {"Empty", "", "", std::nullopt, "", false},
    {"OnlySeparators", " ; ", "", std::nullopt, "", false},
    {"OneForAllSchemes", "proxy.example:8080", "", "http://proxy.example:8080", "", false},
    {"SchemeKept", "https://proxy.example:443", "", "https://proxy.example:443", "", false},
    {"FirstOfSeveral", "a.example:1 b.example:2", "", "http://a.example:1", "", false},
    {"PerSchemeHttps", "http=h.example:80;https=s.example:443", "", "http://s.example:443", "", false},
    {"PerSchemeCaseOfKey", "HTTPS=s.example:443", "", "http://s.example:443", "", false},
    {"PerSchemeWithoutHttpsGoesDirect", "http=h.example:80;ftp=f.example:21", "", std::nullopt, "", false},
    {"SocksWhenNoHttps", "http=h.example:80;socks=k.example:1080", "", "socks4://k.example:1080", "", false},
    {"HttpsBeforeSocks", "socks=k.example:1080;https=s.example:443", "", "http://s.example:443", "", false},
    {"EmptyHttpsValueSkipped", "https=;socks=k.example:1080", "", "socks4://k.example:1080", "", false},
    {"BypassHostsJoinedWithCommas", "p:1", "intranet.example;10.1.2.3", "http://p:1",
     "intranet.example,10.1.2.3", false},
    {"BypassStarDotBecomesDomain", "p:1", "*.corp.example", "http://p:1", ".corp.example", false},
    {"BypassStarAlone", "p:1", "*", "http://p:1", "*", false},
    {"BypassLocal", "p:1", "<local>", "http://p:1", "", true},
    {"BypassLocalAnyCase", "p:1", "host.example; <LOCAL>", "http://p:1", "host.example", true},
    {"BypassAddressPatterns", "p:1", "10.*;192.168.*.*;172.16.5.*", "http://p:1",
     "10.0.0.0/8,192.168.0.0/16,172.16.5.0/24", false},
    {"BypassInexpressibleDropped", "p:1", "*corp.example;a*.example;1.2.3.4.*;300.*;web.example",
     "http://p:1", "web.example", false},
    {"BypassSeparatorsOfAnyKind", "p:1", " a.example ;b.example,\tc.example ", "http://p:1",
     "a.example,b.example,c.example", false},
};

INSTANTIATE_TEST_SUITE_P(Table, WindowsProxyText, testing::ValuesIn(proxy_cases),
                         [](const testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });

#ifndef _WIN32
TEST(SystemProxy, NoneOutsideWindows) { EXPECT_FALSE(qor::platform::system_proxy().has_value()); }
#endif

}  // namespace
