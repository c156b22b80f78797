// A distribution server for installation tests: the sample HTTPS server with a manifest and
// files put in its served folder, and the paths it was asked for.
#pragma once

#include <QCryptographicHash>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sample_server.h"

namespace qor::test {

// The bytes' SHA-256 digest in lower-case hexadecimal, as a manifest's "sha256" gives it.
inline std::string sha256_hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

class Distribution {
public:
    std::string base() const { return server_.base_url(); }
    SampleServer& server() { return server_; }

    // Serves bytes at "/" + rel.
    void put_file(const std::string& rel, const std::string& bytes) const {
        const std::filesystem::path file = server_.root() / rel;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.close();
        if (!out) throw std::runtime_error("cannot write " + file.string());
    }

    void put_manifest(const nlohmann::json& manifest) const { put_file("manifest.json", manifest.dump()); }

    // The path of every request so far, oldest first.
    std::vector<std::string> requested() const {
        std::vector<std::string> paths;
        for (const std::string& line : server_.request_lines()) {
            std::istringstream words(line);
            std::string method;
            std::string target;
            words >> method >> target;
            paths.push_back(target);
        }
        return paths;
    }

private:
    SampleServer server_;
};

}  // namespace qor::test
