// Decoding a content-coded body (gzip, deflate, zstd) as it streams in, up to proof of its end.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qor {

// One coded body. Coded bytes go in as they arrive and are held until decoded; decoded bytes
// come out in pieces no larger than the caller allows, so a highly compressible body never
// grows a piece. Faults of the content raise HttpError with a text that names the URL.
class ContentDecoder {
public:
    // The decoder for a Content-Encoding value, or nullptr when the value names no coding (empty
    // or "identity"). A coding that cannot be decoded gives a decoder that fails at its first byte,
    // so that a response whose body is never read (an error status, a redirect) does not fail.
    static std::unique_ptr<ContentDecoder> for_coding(std::string_view content_encoding,
                                                      const std::string& url);

    virtual ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Holds coded bytes until decode_into has used them up; called only when idle(). After a
    // fault, take and decode_into do nothing.
    void take(std::string_view coded);
    // Appends decoded bytes to out until it is limit bytes long or nothing more can be decoded.
    void decode_into(std::string& out, std::size_t limit);
    // Every byte taken has been decoded and handed out.
    bool idle() const;
    // The body has ended: raises unless its last byte ended a complete stream. A body without a
    // single byte carries no stream and is taken as empty.
    void finish() const;

protected:
    ContentDecoder(std::string coding, std::string url);

    struct Progress {
        std::size_t used = 0;  // coded bytes consumed
        std::size_t made = 0;  // decoded bytes written
    };
    // Decodes what it can of coded into out (out_size > 0); {0, 0} once it needs more input.
    virtual Progress step(std::string_view coded, char* out, std::size_t out_size) = 0;
    // The bytes so far end exactly where a complete stream ends.
    virtual bool at_stream_end() const = 0;

    [[noreturn]] void fail_undecodable(const std::string& reason) const;
    [[noreturn]] void fail_over_long() const;

    const std::string coding_;
    const std::string url_;

private:
    std::string held_;  // coded bytes not yet decoded
    std::size_t held_from_ = 0;
    bool output_may_follow_ = false;  // the last piece filled its room; more may be waiting
    bool taken_any_ = false;
    bool failed_ = false;  // a fault has been raised; later bytes are ignored
};

}  // namespace qor
