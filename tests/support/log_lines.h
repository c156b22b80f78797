// The request log that the sample server and the CONNECT proxy write.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qor::test {

// The log's lines, oldest first; none while the log does not exist yet.
inline std::vector<std::string> log_lines(const std::filesystem::path& log) {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace qor::test
