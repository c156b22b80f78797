#include "http/content_decoder.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "http/header_text.h"
#include "http/http_error.h"

namespace qor {
namespace {

// Decoded bytes are made in steps of this size, so that the output is not zero-filled far ahead.
constexpr std::size_t OUTPUT_STEP = 65536;
// zlib counts in uInt: a larger piece is fed in parts.
constexpr std::size_t LARGEST_ZLIB_PIECE = UINT_MAX;

// inflateInit2's window bits: 15 (the largest window), plus 16 for the gzip wrapper.
constexpr int ZLIB_WINDOW_BITS = 15;
constexpr int GZIP_WINDOW_BITS = 15 + 16;
// Every gzip member begins with this byte (RFC 1952).
constexpr unsigned char GZIP_FIRST_BYTE = 0x1f;

// The codings of a Content-Encoding value in the order they were applied, "identity" left out.
std::vector<std::string> codings_of(std::string_view value) {
    std::vector<std::string> codings;
    while (true) {
        const std::size_t comma = value.find(',');
        const std::string coding = lowered(trimmed(value.substr(0, comma)));
        if (!coding.empty() && coding != "identity") codings.push_back(coding);
        if (comma == std::string_view::npos) return codings;
        value.remove_prefix(comma + 1);
    }
}

// An inflate stream of zlib, ended with its owner.
class InflateStream {
public:
    explicit InflateStream(int window_bits) {
        if (inflateInit2(&stream_, window_bits) != Z_OK) throw HttpError("zlib could not start a decoder");
    }
    ~InflateStream() { inflateEnd(&stream_); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    z_stream* get() { return &stream_; }

private:
    z_stream stream_{};
};

// gzip (RFC 1952: one member or several in a row) and deflate (the zlib format, RFC 1950).
class ZlibDecoder : public ContentDecoder {
public:
    ZlibDecoder(std::string coding, std::string url, bool gzip)
        : ContentDecoder(std::move(coding), std::move(url)),
          gzip_(gzip),
          inflate_(gzip ? GZIP_WINDOW_BITS : ZLIB_WINDOW_BITS) {}

private:
    Progress step(std::string_view coded, char* out, std::size_t out_size) override {
        if (ended_ && coded.empty()) return {};
        if (ended_) start_next_member(static_cast<unsigned char>(coded.front()));
        z_stream* stream = inflate_.get();
        stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
        stream->avail_in = static_cast<uInt>(std::min(coded.size(), LARGEST_ZLIB_PIECE));
        stream->next_out = reinterpret_cast<Bytef*>(out);
        stream->avail_out = static_cast<uInt>(std::min(out_size, LARGEST_ZLIB_PIECE));
        const uInt in_before = stream->avail_in;
        const uInt out_before = stream->avail_out;
        const int result = inflate(stream, Z_NO_FLUSH);
        const Progress progress{in_before - stream->avail_in, out_before - stream->avail_out};
        if (result == Z_STREAM_END) ended_ = true;
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) fail(result);
        return progress;
    }

    bool at_stream_end() const override { return ended_; }

    // Bytes after a complete gzip member begin the next one; after a deflate stream, nothing may.
    void start_next_member(unsigned char first_byte) {
        if (!gzip_ || first_byte != GZIP_FIRST_BYTE) fail_over_long();
        inflateReset(inflate_.get());
        ended_ = false;
    }

    [[noreturn]] void fail(int result) {
        const char* message = inflate_.get()->msg;
        fail_undecodable(message != nullptr ? message : zError(result));
    }

    const bool gzip_;
    InflateStream inflate_;
    bool ended_ = false;
};

struct ZstdContextDeleter {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};
using ZstdContext = std::unique_ptr<ZSTD_DCtx, ZstdContextDeleter>;

// zstd (RFC 8878): one frame or several in a row. Each must begin with the magic number of that
// format or of a skippable frame: libzstd would also take the formats of its early versions,
// which are no content coding. libzstd is never given more than it asks for, which is never
// more than the rest of the frame, so that the end of each frame is seen.
class ZstdDecoder : public ContentDecoder {
public:
    ZstdDecoder(std::string coding, std::string url)
        : ContentDecoder(std::move(coding), std::move(url)), context_(ZSTD_createDCtx()) {
        if (!context_) throw HttpError("libzstd could not start a decoder");
    }

private:
    static constexpr std::size_t MAGIC_SIZE = 4;

    Progress step(std::string_view coded, char* out, std::size_t out_size) override {
        if (at_frame_start()) return take_magic(coded);
        if (!magic_.empty()) {
            decompress(magic_, out, out_size);  // the frame header is incomplete: nothing comes out
            magic_.clear();
        }
        return decompress(coded.substr(0, wanted_), out, out_size);
    }

    bool at_stream_end() const override { return ended_ && magic_.empty(); }

    bool at_frame_start() const { return (ended_ || !started_) && magic_.size() < MAGIC_SIZE; }

    Progress take_magic(std::string_view coded) {
        const std::size_t wanted = std::min(MAGIC_SIZE - magic_.size(), coded.size());
        magic_.append(coded.data(), wanted);
        if (magic_.size() == MAGIC_SIZE) check_magic();
        return {wanted, 0};
    }

    void check_magic() {
        std::uint32_t magic = 0;
        for (std::size_t at = MAGIC_SIZE; at-- > 0;)
            magic = magic << 8 | static_cast<unsigned char>(magic_[at]);
        const bool skippable = (magic & ZSTD_MAGIC_SKIPPABLE_MASK) == ZSTD_MAGIC_SKIPPABLE_START;
        if (magic != ZSTD_MAGICNUMBER && !skippable) {
            if (started_) fail_over_long();  // after a whole frame, bytes that begin none
            fail_undecodable("it does not begin with a zstd frame");
        }
        started_ = true;
        ended_ = false;
    }

    Progress decompress(std::string_view coded, char* out, std::size_t out_size) {
        ZSTD_inBuffer input{coded.data(), coded.size(), 0};
        ZSTD_outBuffer output{out, out_size, 0};
        const std::size_t result = ZSTD_decompressStream(context_.get(), &output, &input);
        if (ZSTD_isError(result)) fail_undecodable(ZSTD_getErrorName(result));
        wanted_ = result;
        const Progress progress{input.pos, output.pos};
        // 0: the frame is decoded and flushed whole; the next byte would begin another one.
        if (progress.used > 0 || progress.made > 0) ended_ = result == 0;
        return progress;
    }

    ZstdContext context_;
    std::string magic_;       // the first bytes of a frame, held until they show what it is
    std::size_t wanted_ = 0;  // libzstd's next input size, at most the rest of the frame
    bool started_ = false;
    bool ended_ = false;
};

// A coding this client cannot decode: its body fails at the first byte.
class UndecodableCoding : public ContentDecoder {
public:
    UndecodableCoding(std::string coding, std::string url)
        : ContentDecoder(std::move(coding), std::move(url)) {}

private:
    Progress step(std::string_view /*coded*/, char* /*out*/, std::size_t /*out_size*/) override {
        throw HttpError("The content of " + url_ + " has the coding \"" + coding_ +
                        "\", which cannot be decoded (only gzip, deflate or zstd can)");
    }
    bool at_stream_end() const override { return false; }
};

}  // namespace

std::unique_ptr<ContentDecoder> ContentDecoder::for_coding(std::string_view content_encoding,
                                                           const std::string& url) {
    const std::vector<std::string> codings = codings_of(content_encoding);
    if (codings.empty()) return nullptr;
    if (codings.size() == 1) {
        const std::string& coding = codings.front();
        if (coding == "gzip" || coding == "x-gzip") return std::make_unique<ZlibDecoder>("gzip", url, true);
        if (coding == "deflate") return std::make_unique<ZlibDecoder>("deflate", url, false);
        if (coding == "zstd") return std::make_unique<ZstdDecoder>("zstd", url);
    }
    return std::make_unique<UndecodableCoding>(std::string(trimmed(content_encoding)), url);
}

ContentDecoder::ContentDecoder(std::string coding, std::string url)
    : coding_(std::move(coding)), url_(std::move(url)) {}

ContentDecoder::~ContentDecoder() = default;

void ContentDecoder::take(std::string_view coded) {
    if (failed_ || coded.empty()) return;
    held_.assign(coded.data(), coded.size());
    held_from_ = 0;
    taken_any_ = true;
}

void ContentDecoder::decode_into(std::string& out, std::size_t limit) {
    if (failed_ || out.size() >= limit) return;
    std::size_t filled = out.size();
    try {
        while (filled < limit) {
            if (filled == out.size()) out.resize(std::min(limit, filled + OUTPUT_STEP));
            const std::string_view coded = std::string_view(held_).substr(held_from_);
            const Progress progress = step(coded, out.data() + filled, out.size() - filled);
            held_from_ += progress.used;
            filled += progress.made;
            if (progress.used == 0 && progress.made == 0) break;
        }
    } catch (...) {
        out.resize(filled);
        held_.clear();
        held_from_ = 0;
        output_may_follow_ = false;  // a fault ends the decoding: nothing more comes out
        failed_ = true;
        throw;
    }
    out.resize(filled);
    output_may_follow_ = filled == limit;
    if (held_from_ == held_.size()) {
        held_.clear();
        held_from_ = 0;
    }
}

bool ContentDecoder::idle() const { return held_from_ == held_.size() && !output_may_follow_; }

void ContentDecoder::finish() const {
    if (taken_any_ && !at_stream_end()) {
        throw HttpError("The " + coding_ + "-coded content of " + url_ +
                        " is cut short: the body ended before its compressed stream did");
    }
}

void ContentDecoder::fail_undecodable(const std::string& reason) const {
    throw HttpError("The " + coding_ + "-coded content of " + url_ + " cannot be decoded: " + reason);
}

void ContentDecoder::fail_over_long() const {
    throw HttpError("The " + coding_ + "-coded content of " + url_ +
                    " goes on after the end of its compressed stream");
}

}  // namespace qor
