// Starts the sample HTTPS server (tests/server/sample_server.py) for one test program; under wine it
// takes the one that CTest started for the program (sample_server_fixture.cpp).
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qor::test {

// A running server on 127.0.0.1 with a fresh folder of its own: the served root, its test CA
// and certificate, the rules file and the request log. While it lives, QOR_CA_BUNDLE names its
// CA; the destructor stops the server and removes the folder.
class SampleServer {
public:
    SampleServer();
    ~SampleServer();
    SampleServer(const SampleServer&) = delete;
    SampleServer& operator=(const SampleServer&) = delete;

    // "https://127.0.0.1:PORT"
    std::string base_url() const;
    std::string url(const std::string& path) const { return base_url() + path; }
    int port() const { return port_; }

    // The folder the server serves files from.
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path ca_bundle() const { return folder_ / "certs" / "ca.pem"; }
    // A scratch folder of the test's own, inside the server's folder.
    std::filesystem::path scratch(const std::string& name) const;
    // A path as the server names it, for a rule (under wine the server sees Z:\a\b as /a/b).
    std::string path_for_server(const std::filesystem::path& path) const;

    // Adds or replaces the rule for a request path (rule format: top of sample_server.py).
    void set_rule(const std::string& path, const nlohmann::json& rule);
    void set_rules(const nlohmann::json& rules);
    // Forgets every rule: each path is served from the root again.
    void clear_rules();

    // Every request line received so far, oldest first; clear_log forgets them.
    std::vector<std::string> request_lines() const;
    void clear_log();

private:
    void write_rules() const;

    std::filesystem::path folder_;
    std::filesystem::path root_;
    nlohmann::json rules_ = nlohmann::json::object();
    int pid_ = -1;
    int port_ = 0;
};

}  // namespace qor::test
