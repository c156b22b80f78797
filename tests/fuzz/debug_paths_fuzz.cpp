// The diagnostic file's bytes: the input is its lines, each ended by a zero byte (a file name
// holds no zero byte but may hold a line feed or bytes that are not UTF-8). The bytes are
// UTF-8, every line feed follows a carriage return, and the lines are still apart.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "debug_paths.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = input.find('\0'); end != std::string_view::npos; end = input.find('\0', start)) {
        lines.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    lines.emplace_back(input.substr(start));

    const std::string bytes = qor::debug_paths_bytes(lines);

    QOR_FUZZ_CHECK(qor::fuzz::is_valid_utf8(bytes));
    std::size_t line_feeds = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n') continue;
        QOR_FUZZ_CHECK(i > 0 && bytes[i - 1] == '\r');
        ++line_feeds;
    }
    QOR_FUZZ_CHECK(line_feeds >= lines.size() - 1);
    return 0;
}
