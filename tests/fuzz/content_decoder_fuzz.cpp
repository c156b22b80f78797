// The content decoder fed in pieces and read in bounded chunks gives what it gives when fed the
// whole body at once: the same bytes, or the same kind of fault; no chunk is larger than allowed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "http/content_decoder.h"
#include "http/http_error.h"

namespace {

struct Outcome {
    std::string content;
    std::string fault;
};

Outcome decoded(std::string_view coding, std::string_view body, std::size_t piece, std::size_t limit) {
    Outcome outcome;
    const auto decoder = qor::ContentDecoder::for_coding(coding, "https://fuzz.invalid/body");
    std::string chunk;
    try {
        for (std::size_t at = 0; at < body.size(); at += piece) {
            decoder->take(body.substr(at, piece));
            while (!decoder->idle()) {
                chunk.clear();
                decoder->decode_into(chunk, limit);
                QOR_FUZZ_CHECK(chunk.size() <= limit);
                outcome.content += chunk;
            }
        }
        decoder->finish();
    } catch (const qor::HttpError& fault) {
        outcome.fault = fault.what();
    }
    return outcome;
}

// libzstd may name the same corruption differently when it sees more or less of it at once.
std::string kind_of(const std::string& fault) {
    const std::string undecodable = " cannot be decoded: ";
    const std::size_t at = fault.find(undecodable);
    return at == std::string::npos ? fault : fault.substr(0, at + undecodable.size());
}

}  // namespace

// The first byte chooses the coding, the second the piece size and the chunk limit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view codings[] = {"gzip", "deflate", "zstd"};
    const std::string_view coding = codings[data[0] % 3];
    const std::size_t piece = 1 + data[1] % 16;
    const std::size_t limit = 1 + data[1] / 16 * 64;
    const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);
    const Outcome whole = decoded(coding, body, std::max<std::size_t>(body.size(), 1), 1 << 24);
    const Outcome pieces = decoded(coding, body, piece, limit);
    QOR_FUZZ_CHECK(kind_of(pieces.fault) == kind_of(whole.fault));
    if (whole.fault.empty()) QOR_FUZZ_CHECK(pieces.content == whole.content);
    return 0;
}
