// Requests under the Internet Options proxy of the current user: through the loopback CONNECT proxy
// that CTest starts in front of the sample server, or straight to it where the bypass list says so.
#include <gtest/gtest.h>

#include "connect_proxy.h"
#include "http/http_client.h"
#include "internet_options_win.h"
#include "sample_server.h"
#include "scoped_env.h"

using qor::test::ConnectProxy;
using qor::test::InternetOptionsProxy;
using qor::test::SampleServer;
using qor::test::ScopedEnv;

namespace {

const double TIMEOUT = 10;

SampleServer& server() {
    static SampleServer instance;
    return instance;
}

// The Internet Options name a proxy without its scheme: "127.0.0.1:PORT".
std::wstring address_of(const ConnectProxy& proxy) {
    const std::string url = proxy.url();
    const std::string address = url.substr(url.find("://") + 3);
    return std::wstring(address.begin(), address.end());
}

struct ProxyCase {
    const char* name;
    bool enabled;
    const wchar_t* bypass;
    bool through_proxy;
};

class InternetOptionsProxyRequest : public testing::TestWithParam<ProxyCase> {
protected:
    ConnectProxy proxy{server().port()};
    InternetOptionsProxy options;
    // Only the Internet Options may name a proxy here.
    ScopedEnv https_proxy{"https_proxy", std::nullopt}, https_proxy_upper{"HTTPS_PROXY", std::nullopt};
    ScopedEnv all_proxy{"all_proxy", std::nullopt}, all_proxy_upper{"ALL_PROXY", std::nullopt};
};

// The host is "localhost", which the server's certificate names, so that TLS is verified both ways.
TEST_P(InternetOptionsProxyRequest, GoesThroughTheProxyUnlessBypassed) {
    const ProxyCase& c = GetParam();
    options.set(c.enabled, address_of(proxy), c.bypass);
    server().set_rule("/proxied.txt", {{"body", "proxied"}});
    server().clear_log();
    const std::string url = "https://localhost:" + std::to_string(server().port()) + "/proxied.txt";

    EXPECT_EQ(qor::http_get(url, TIMEOUT).read_body(), "proxied");

    EXPECT_EQ(server().request_lines(), std::vector<std::string>{"GET /proxied.txt HTTP/1.1"});
    const std::vector<std::string> expected_connects =
        c.through_proxy
            ? std::vector<std::string>{"CONNECT localhost:" + std::to_string(server().port()) + " HTTP/1.1"}
            : std::vector<std::string>{};
    EXPECT_EQ(proxy.request_lines(), expected_connects);
}

const ProxyCase proxy_cases[] = {
    {"NoBypassList", true, L"", true},
    {"BypassNamesAnotherHost", true, L"127.0.0.1;*.example", true},
    {"BypassNamesTheHost", true, L"127.0.0.1;localhost", false},
    {"LocalBypassesNamesWithoutDot", true, L"<local>", false},
    {"ProxySwitchedOff", false, L"", false},
};

INSTANTIATE_TEST_SUITE_P(Table, InternetOptionsProxyRequest, testing::ValuesIn(proxy_cases),
                         [](const testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });

}  // namespace
