// Starts the loopback CONNECT proxy (tests/server/connect_proxy.py) in front of a sample server:
// whatever host a request names, its tunnel ends at 127.0.0.1 on the server's port. Under wine it takes
// the one that CTest started for the program (connect_proxy_fixture.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {

class ConnectProxy {
public:
    explicit ConnectProxy(int target_port);
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    // "http://127.0.0.1:PORT", for https_proxy.
    std::string url() const;
    // Every request line the proxy received, such as "CONNECT host:443 HTTP/1.1", oldest first.
    std::vector<std::string> request_lines() const;

private:
    std::filesystem::path folder_;
    int pid_ = -1;
    int port_ = 0;
};

}  // namespace qor::test
