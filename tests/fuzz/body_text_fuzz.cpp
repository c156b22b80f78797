// A response body turned into text: the input is a Content-Type value, a line feed and the
// body (no line feed among the first 100 bytes: no Content-Type). The text is always UTF-8,
// and a JSON body that is UTF-8 already comes out unchanged, but for a leading byte order mark.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "http/body_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.substr(0, 100).find('\n');
    const std::string_view content_type = line_end == std::string_view::npos ? "" : input.substr(0, line_end);
    const std::string_view body = line_end == std::string_view::npos ? input : input.substr(line_end + 1);

    const std::string text = qor::body_to_text(body, content_type);

    QOR_FUZZ_CHECK(qor::fuzz::is_valid_utf8(text));
    if (content_type == "application/json" && qor::fuzz::is_valid_utf8(body)) {
        const std::string_view mark = "\xEF\xBB\xBF";
        QOR_FUZZ_CHECK(text == (body.substr(0, mark.size()) == mark ? body.substr(mark.size()) : body));
    }
    return 0;
}
