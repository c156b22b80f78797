// Requests under the Internet Options proxy of the current user: through the loopback CONNECT proxy
// that CTest starts in front of the sample server, or straight to it where the bypass list says so.
#include <gtest/gtest.h>

#include <fstream>

#include "http/http_client.h"
#include "internet_options_win.h"
#include "sample_server.h"
#include "scoped_env.h"

namespace fs = std::filesystem;
using qor::test::InternetOptionsProxy;
using qor::test::SampleServer;
using qor::test::ScopedEnv;

namespace {

const double TIMEOUT = 10;

SampleServer& server() {
    static SampleServer instance;
    return instance;
}

// The proxy's files lie beside the server's (tests/server/server_fixture.py --connect-proxy).
fs::path fixture_file(const std::string& name) {
    return fs::u8path(ScopedEnv::read("QOR_SAMPLE_SERVER_FOLDER").value_or("")) / name;
}

std::wstring proxy_address() {
    std::string port;
    std::ifstream(fixture_file("proxy-port")) >> port;
    return L"127.0.0.1:" + std::wstring(port.begin(), port.end());
}

std::vector<std::string> proxy_requests() {
    std::vector<std::string> lines;
    std::ifstream log(fixture_file("proxy.log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

struct ProxyCase {
    const char* name;
    bool enabled;
    const wchar_t* bypass;
    bool through_proxy;
};

class InternetOptionsProxyRequest : public testing::TestWithParam<ProxyCase> {
protected:
    void SetUp() override { std::ofstream(fixture_file("proxy.log"), std::ios::trunc); }

    InternetOptionsProxy options;
    // Only the Internet Options may name a proxy here.
    ScopedEnv https_proxy{"https_proxy", std::nullopt}, https_proxy_upper{"HTTPS_PROXY", std::nullopt};
    ScopedEnv all_proxy{"all_proxy", std::nullopt}, all_proxy_upper{"ALL_PROXY", std::nullopt};
};

// The host is "localhost", which the server's certificate names, so that TLS is verified both ways.
TEST_P(InternetOptionsProxyRequest, GoesThroughTheProxyUnlessBypassed) {
    const ProxyCase& c = GetParam();
    options.set(c.enabled, proxy_address(), c.bypass);
    server().set_rule("/proxied.txt", {{"body", "proxied"}});
    server().clear_log();
    const std::string url = "https://localhost:" + std::to_string(server().port()) + "/proxied.txt";

    EXPECT_EQ(qor::http_get(url, TIMEOUT).read_body(), "proxied");

    EXPECT_EQ(server().request_lines(), std::vector<std::string>{"GET /proxied.txt HTTP/1.1"});
    const std::vector<std::string> expected_connects =
        c.through_proxy
            ? std::vector<std::string>{"CONNECT localhost:" + std::to_string(server().port()) + " HTTP/1.1"}
            : std::vector<std::string>{};
    EXPECT_EQ(proxy_requests(), expected_connects);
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
