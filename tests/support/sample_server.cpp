/*
 * Drives a running sample server through the files in its folder. Rule changes are merged into a
 * JSON object kept in memory, and the complete set is then written out again after each change.
 * The traffic comes back the other way, through the request log.
 */
#include "sample_server.h"

#include <fstream>

#include "log_lines.h"

namespace fs = std::filesystem;

namespace qor::test {

std::string SampleServer::base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

fs::path SampleServer::scratch(const std::string& name) const {
    const fs::path path = folder_ / "scratch" / name;
    // Emptied first, so a second call with the same name deletes what the first one left.
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

void SampleServer::set_rule(const std::string& path, const nlohmann::json& rule) {
    rules_[path] = rule;
    write_rules();
}

void SampleServer::set_rules(const nlohmann::json& rules) {
    // Rules for paths not named here stay in force.
    for (const auto& [path, rule] : rules.items()) rules_[path] = rule;
    write_rules();
}

void SampleServer::clear_rules() {
    rules_ = nlohmann::json::object();
    write_rules();
}

// Written aside and renamed, so that the server never reads half a file.
void SampleServer::write_rules() const {
    const fs::path partial = folder_ / "rules.json.partial";
    std::ofstream(partial) << rules_.dump();
    fs::rename(partial, folder_ / "rules.json");
}

std::vector<std::string> SampleServer::request_lines() const { return log_lines(folder_ / "requests.log"); }

void SampleServer::clear_log() { std::ofstream(folder_ / "requests.log", std::ios::trunc); }

}  // namespace qor::test
