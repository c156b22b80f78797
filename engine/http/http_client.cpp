#include "http/http_client.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <sstream>
#include <utility>
#include <vector>

#include "http/ca_bundle.h"
#include "http/content_decoder.h"
#include "http/content_length.h"
#include "http/header_text.h"
#include "http/url_escape.h"
#include "platform/platform.h"
#include "platform/system_proxy.h"

namespace qor {
namespace {

using Clock = std::chrono::steady_clock;

// What a header line may carry around its parts, its line end included.
constexpr std::string_view LINE_BLANKS = " \t\r\n";

// Announced on every request; ContentDecoder decodes these codings while streaming.
constexpr char ACCEPT_ENCODING[] = "gzip, deflate, zstd";
// While connecting, libcurl's own connect time-out answers first, with its own text.
constexpr std::chrono::seconds CONNECT_GRACE{1};
// Upper bound of one sleep in curl_multi_poll, so that the deadline is looked at often.
constexpr int LONGEST_POLL_MS = 1000;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

void start_curl_once() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw HttpError(std::string("libcurl failed to start: ") + curl_easy_strerror(result));
}

template <typename Value>
void set_option(CURL* easy, CURLoption option, Value value) {
    const CURLcode result = curl_easy_setopt(easy, option, value);
    if (result != CURLE_OK)
        throw HttpError(std::string("libcurl refused an option: ") + curl_easy_strerror(result));
}

std::string seconds_text(double seconds) {
    std::ostringstream text;
    text << seconds;
    return text.str();
}

UrlHandle parsed_url(const std::string& text) {
    UrlHandle handle(curl_url());
    if (!handle) throw HttpError("Out of memory while parsing a URL");
    const CURLUcode result = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0);
    if (result != CURLUE_OK) throw HttpError("Invalid URL " + text + ": " + curl_url_strerror(result));
    return handle;
}

std::string url_part(CURLU* handle, CURLUPart part) {
    char* text = nullptr;
    const CURLUcode result = curl_url_get(handle, part, &text, 0);
    const CurlText owned(text);
    if (result != CURLUE_OK) throw HttpError(std::string("Cannot form a URL: ") + curl_url_strerror(result));
    return owned.get();
}

// The package and any netrc credentials travel over HTTPS only.
void require_https(CURLU* handle, const char* refusal) {
    const std::string url = url_part(handle, CURLUPART_URL);
    if (url_part(handle, CURLUPART_SCHEME) != "https") throw HttpError(refusal + url);
}

// Dot segments resolved, characters that may not stand in a URL escaped.
std::string normalised_url(const std::string& url) {
    const UrlHandle handle = parsed_url(escape_url(url));
    require_https(handle.get(), "Only HTTPS URLs are allowed: ");
    return url_part(handle.get(), CURLUPART_URL);
}

std::string redirect_target(const std::string& from, const std::string& location) {
    const UrlHandle handle = parsed_url(from);
    const CURLUcode result = curl_url_set(handle.get(), CURLUPART_URL, escape_url(location).c_str(), 0);
    if (result != CURLUE_OK) {
        throw HttpError("Invalid redirect location " + location + ": " + curl_url_strerror(result));
    }
    require_https(handle.get(), "Refused to follow a redirect to a URL that is not HTTPS: ");
    return url_part(handle.get(), CURLUPART_URL);
}

bool is_error_status(int status) { return status >= 400 && status <= 599; }

bool is_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool environment_names_proxy() {
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const std::optional<std::string> value = platform::env(name);
        if (value && !value->empty()) return true;
    }
    return false;
}

// A Content-Length delimits the body only when it is a length: not empty, not negative.
std::optional<std::int64_t> framing_length(const std::string& value) {
    if (trimmed(value, LINE_BLANKS).empty()) return std::nullopt;
    const std::optional<std::int64_t> length = parse_content_length(value);
    if (!length || *length < 0) return std::nullopt;
    return length;
}

}  // namespace

// One request on its own easy handle, driven by a multi handle of its own so that the body
// can be pulled chunk by chunk: the write callback pauses the transfer once a chunk is full.
class HttpTransfer {
public:
    HttpTransfer(std::string url, double timeout, CaStore ca_store);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    void await_headers();
    bool next_chunk(std::string& chunk);

    int status() const { return status_; }
    const std::string& reason() const { return reason_; }
    const std::string& url() const { return url_; }
    std::optional<std::string> header(std::string_view name) const;

private:
    static std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* self);
    static CURLcode on_ssl_context(CURL* easy, void* ssl_context, void* self);
    static void on_tls_message(int write_p, int version, int content_type, const void* buf, std::size_t len,
                               SSL* ssl, void* self);
    static int on_connected(void* self, char* remote_ip, char* local_ip, int remote_port, int local_port);

    void configure_request();
    void use_system_proxy();
    void configure_tls();
    void configure_callbacks();
    void take_header_line(std::string_view line);
    void take_status_line(std::string_view line);
    void take_headers_end();
    void check_close_delimited_end() const;
    std::size_t take_body_data(const char* data, std::size_t length);
    bool holds_back(std::size_t length) const;
    void decode_held();
    void decode_into_pending();

    template <typename Condition>
    void pump_until(Condition condition);
    void perform();
    void rethrow_callback_failure();
    void wait_for_activity();
    void resume();
    void fill_pending();
    bool body_complete() const;
    curl_off_t wire_bytes() const;
    std::string error_text(CURLcode code) const;

    const std::string url_;
    const std::chrono::duration<double> timeout_;
    const CaStore ca_store_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
    EasyHandle easy_;
    MultiHandle multi_;
    bool attached_ = false;
    std::exception_ptr callback_failure_;  // raised in a callback, rethrown outside libcurl

    int status_ = 0;
    std::string reason_;
    std::vector<std::pair<std::string, std::string>> headers_;
    bool headers_complete_ = false;
    std::optional<std::int64_t> framed_length_;  // the body's length on the wire, when known
    std::string announced_length_;               // the Content-Length as sent, for messages
    std::unique_ptr<ContentDecoder> decoder_;    // none for a body that is not content-coded
    std::exception_ptr content_failure_;         // the coded body's fault, raised after its decoded bytes
    bool close_delimited_ = false;               // only the end of the connection ends the body
    bool tls_closed_ = false;                    // the server's close_notify has come
    std::int64_t received_ = 0;                  // body bytes taken in so far, as sent (before decoding)

    std::string pending_;  // decoded body bytes not yet handed out
    bool paused_ = false;
    bool connected_ = false;
    bool finished_ = false;
    CURLcode result_ = CURLE_OK;
    curl_off_t seen_wire_bytes_ = 0;
    Clock::time_point last_activity_ = Clock::now();
};

HttpTransfer::HttpTransfer(std::string url, double timeout, CaStore ca_store)
    : url_(std::move(url)),
      timeout_(timeout),
      ca_store_(std::move(ca_store)),
      easy_(curl_easy_init()),
      multi_(curl_multi_init()) {
    if (!easy_ || !multi_) throw HttpError("libcurl could not create a transfer");
    configure_request();
    configure_tls();
    configure_callbacks();
    const CURLMcode added = curl_multi_add_handle(multi_.get(), easy_.get());
    if (added != CURLM_OK) throw HttpError(curl_multi_strerror(added));
    attached_ = true;
}

HttpTransfer::~HttpTransfer() {
    if (attached_) curl_multi_remove_handle(multi_.get(), easy_.get());
}

void HttpTransfer::configure_request() {
    CURL* easy = easy_.get();
    const long connect_ms = std::max(1L, static_cast<long>(std::ceil(timeout_.count() * 1000)));
    set_option(easy, CURLOPT_ERRORBUFFER, error_buffer_);
    set_option(easy, CURLOPT_URL, url_.c_str());
    set_option(easy, CURLOPT_PROTOCOLS_STR, "https");
    set_option(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set_option(easy, CURLOPT_FOLLOWLOCATION, 0L);  // http_get follows them, one transfer each
    set_option(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set_option(easy, CURLOPT_FORBID_REUSE, 1L);
    set_option(easy, CURLOPT_FRESH_CONNECT, 1L);
    set_option(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    set_option(easy, CURLOPT_ACCEPT_ENCODING, ACCEPT_ENCODING);
    // libcurl's decoding does not tell a cut stream from a whole one: ContentDecoder decodes.
    set_option(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // libcurl refuses a negative or malformed Content-Length outright; this layer reads the
    // header itself and ends the body by it (take_headers_end, body_complete).
    set_option(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    set_option(easy, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    set_option(easy, CURLOPT_NOSIGNAL, 1L);
    set_option(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
    set_option(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!environment_names_proxy()) use_system_proxy();
}

void HttpTransfer::use_system_proxy() {
    const std::optional<platform::ProxySettings> proxy = platform::system_proxy();
    if (!proxy) return;
    if (proxy->bypass_names_without_dot) {
        const UrlHandle handle = parsed_url(url_);
        if (url_part(handle.get(), CURLUPART_HOST).find('.') == std::string::npos) return;
    }
    set_option(easy_.get(), CURLOPT_PROXY, proxy->proxy.c_str());
    set_option(easy_.get(), CURLOPT_NOPROXY, proxy->no_proxy.c_str());
}

void HttpTransfer::configure_tls() {
    CURL* easy = easy_.get();
    set_option(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    set_option(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    set_option(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // No file for libcurl to parse on every connection: the shared store comes in through
    // the SSL context callback.
    set_option(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    set_option(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    set_option(easy, CURLOPT_SSL_CTX_FUNCTION, &HttpTransfer::on_ssl_context);
    set_option(easy, CURLOPT_SSL_CTX_DATA, static_cast<void*>(this));
}

void HttpTransfer::configure_callbacks() {
    CURL* easy = easy_.get();
    set_option(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::on_header_line);
    set_option(easy, CURLOPT_HEADERDATA, static_cast<void*>(this));
    set_option(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::on_body_data);
    set_option(easy, CURLOPT_WRITEDATA, static_cast<void*>(this));
    set_option(easy, CURLOPT_PREREQFUNCTION, &HttpTransfer::on_connected);
    set_option(easy, CURLOPT_PREREQDATA, static_cast<void*>(this));
}

// CURLOPT_HEADERFUNCTION: one line of the response head, status line and blank end included.
std::size_t HttpTransfer::on_header_line(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    try {
        transfer->take_header_line(std::string_view(data, size * count));
        return size * count;
    } catch (...) {
        transfer->callback_failure_ = std::current_exception();
        return 0;
    }
}

// CURLOPT_WRITEFUNCTION: decoded body bytes.
std::size_t HttpTransfer::on_body_data(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    try {
        return transfer->take_body_data(data, size * count);
    } catch (...) {
        transfer->callback_failure_ = std::current_exception();
        return 0;
    }
}

// CURLOPT_SSL_CTX_FUNCTION: verify against the shared store of the CA bundle, and watch for
// the server's close_notify.
CURLcode HttpTransfer::on_ssl_context(CURL* /*easy*/, void* ssl_context, void* self) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    auto* context = static_cast<SSL_CTX*>(ssl_context);
    SSL_CTX_set1_cert_store(context, transfer->ca_store_.get());
    SSL_CTX_set_msg_callback(context, &HttpTransfer::on_tls_message);
    SSL_CTX_set_msg_callback_arg(context, self);
    return CURLE_OK;
}

// SSL_CTX_set_msg_callback: each TLS protocol message; an alert is its level and description.
void HttpTransfer::on_tls_message(int write_p, int /*version*/, int content_type, const void* buf,
                                  std::size_t len, SSL* /*ssl*/, void* self) {
    const auto* alert = static_cast<const unsigned char*>(buf);
    if (write_p == 0 && content_type == SSL3_RT_ALERT && len >= 2 && alert[1] == SSL_AD_CLOSE_NOTIFY) {
        static_cast<HttpTransfer*>(self)->tls_closed_ = true;
    }
}

// CURLOPT_PREREQFUNCTION: connected (TLS included); from now on the time-out counts waits.
int HttpTransfer::on_connected(void* self, char* /*remote_ip*/, char* /*local_ip*/, int /*remote_port*/,
                               int /*local_port*/) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    transfer->connected_ = true;
    transfer->last_activity_ = Clock::now();
    return CURL_PREREQFUNC_OK;
}

void HttpTransfer::take_header_line(std::string_view line) {
    if (headers_complete_) return;  // trailers of a chunked body
    last_activity_ = Clock::now();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") return take_status_line(line);
    if (line.empty()) return take_headers_end();
    if (line.front() == ' ' || line.front() == '\t') {  // a folded continuation line
        if (!headers_.empty()) headers_.back().second.append(" ").append(trimmed(line, LINE_BLANKS));
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    headers_.emplace_back(std::string(trimmed(line.substr(0, colon), LINE_BLANKS)),
                          std::string(trimmed(line.substr(colon + 1), LINE_BLANKS)));
}

// "HTTP/1.1 404 Not Found": a new head starts (after an interim 1xx one, too).
void HttpTransfer::take_status_line(std::string_view line) {
    headers_.clear();
    status_ = 0;
    reason_.clear();
    const std::size_t code_start = std::min(line.find(' '), line.size());
    const std::string_view rest =
        line.substr(code_start).substr(std::min<std::size_t>(1, line.size() - code_start));
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9') {
        status_ = status_ * 10 + (rest[digits] - '0');
        ++digits;
    }
    if (digits < rest.size() && rest[digits] == ' ') reason_ = std::string(rest.substr(digits + 1));
}

void HttpTransfer::take_headers_end() {
    if (status_ < 200) return;  // an interim response; the final one follows
    headers_complete_ = true;
    decoder_ = ContentDecoder::for_coding(header("Content-Encoding").value_or(""), url_);
    const std::optional<std::string> transfer_coding = header("Transfer-Encoding");
    const bool chunked = transfer_coding && contains_ignoring_case(*transfer_coding, "chunked");
    const bool bodyless = status_ == 204 || status_ == 304;
    const std::optional<std::string> length = header("Content-Length");
    if (length && !chunked && !bodyless) framed_length_ = framing_length(*length);
    if (framed_length_) announced_length_ = std::string(trimmed(*length, LINE_BLANKS));
    // The body of an error status is never used, so its end needs no proof.
    close_delimited_ = !framed_length_ && !chunked && !bodyless && !is_error_status(status_);
}

// A body that only the end of the connection ends is whole only when the server closed TLS
// properly: libcurl takes a bare end of the connection for the end of the data too, which
// would pass a cut body off as a complete one.
void HttpTransfer::check_close_delimited_end() const {
    if (close_delimited_ && !tls_closed_) {
        throw HttpError("The connection to " + url_ +
                        " broke off without the end of its response (no TLS close from the server)");
    }
}

// Bytes past the Content-Length are not part of the body and are dropped.
std::size_t HttpTransfer::take_body_data(const char* data, std::size_t length) {
    if (content_failure_) return 0;  // ends the transfer; the fault is raised once read up to it
    std::size_t taken = length;
    if (framed_length_) {
        taken = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(length), *framed_length_ - received_));
    }
    if (holds_back(taken)) {
        paused_ = true;  // libcurl hands these bytes again on resume
        return CURL_WRITEFUNC_PAUSE;
    }
    last_activity_ = Clock::now();
    received_ += static_cast<std::int64_t>(taken);
    if (!decoder_) {
        pending_.append(data, taken);
        return length;
    }
    decoder_->take(std::string_view(data, taken));
    decode_into_pending();
    return content_failure_ ? 0 : length;
}

// A chunk's worth is waiting: decoded bytes, or coded ones that did not fit into it.
bool HttpTransfer::holds_back(std::size_t length) const {
    if (decoder_) return !decoder_->idle();
    return !pending_.empty() && pending_.size() + length > MAX_CHUNK_SIZE;
}

void HttpTransfer::decode_held() {
    if (decoder_ && !decoder_->idle()) decode_into_pending();
}

void HttpTransfer::decode_into_pending() {
    try {
        decoder_->decode_into(pending_, MAX_CHUNK_SIZE);
    } catch (const HttpError&) {
        if (!content_failure_) content_failure_ = std::current_exception();
    }
}

std::optional<std::string> HttpTransfer::header(std::string_view name) const {
    std::optional<std::string> value;
    for (const auto& [field, field_value] : headers_) {
        if (!equal_ignoring_case(field, name)) continue;
        value = value ? *value + ", " + field_value : field_value;
    }
    return value;
}

curl_off_t HttpTransfer::wire_bytes() const {
    curl_off_t bytes = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_SIZE_DOWNLOAD_T, &bytes);
    return bytes;
}

std::string HttpTransfer::error_text(CURLcode code) const {
    return error_buffer_[0] != '\0' ? std::string(error_buffer_) : std::string(curl_easy_strerror(code));
}

// The body's bytes (counted as sent, before decoding) have all come and been decoded.
bool HttpTransfer::body_complete() const {
    return framed_length_ && received_ >= *framed_length_ && (!decoder_ || decoder_->idle());
}

template <typename Condition>
void HttpTransfer::pump_until(Condition condition) {
    last_activity_ = Clock::now();  // a new wait begins
    while (!condition() && !finished_) {
        perform();
        if (condition() || finished_) return;
        wait_for_activity();
    }
}

void HttpTransfer::perform() {
    int running = 0;
    const CURLMcode code = curl_multi_perform(multi_.get(), &running);
    rethrow_callback_failure();
    if (code != CURLM_OK) throw HttpError(curl_multi_strerror(code));
    const curl_off_t bytes = wire_bytes();
    if (bytes != seen_wire_bytes_) {
        seen_wire_bytes_ = bytes;
        last_activity_ = Clock::now();
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        finished_ = true;
        result_ = message->data.result;
    }
}

void HttpTransfer::rethrow_callback_failure() {
    if (callback_failure_) std::rethrow_exception(std::exchange(callback_failure_, nullptr));
}

void HttpTransfer::wait_for_activity() {
    const auto limit = connected_ ? timeout_ : timeout_ + CONNECT_GRACE;
    const auto waited = Clock::now() - last_activity_;
    if (waited >= limit) {
        throw HttpError("Timed out after " + seconds_text(timeout_.count()) + " seconds without data from " +
                        url_);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - waited).count() + 1;
    const int wait_ms = static_cast<int>(std::min<long long>(left, LONGEST_POLL_MS));
    const CURLMcode code = curl_multi_poll(multi_.get(), nullptr, 0, wait_ms, nullptr);
    if (code != CURLM_OK) throw HttpError(curl_multi_strerror(code));
}

void HttpTransfer::await_headers() {
    pump_until([this] { return headers_complete_; });
    if (headers_complete_) return;
    // libcurl refuses a longer header line with "Out of memory" and no message of its own.
    if (result_ == CURLE_OUT_OF_MEMORY && error_buffer_[0] == '\0') {
        throw HttpError("The response from " + url_ + " has a header line longer than " +
                        std::to_string(CURL_MAX_HTTP_HEADER) + " bytes");
    }
    if (result_ != CURLE_OK) throw HttpError(error_text(result_));
    throw HttpError("The server closed the connection without a response: " + url_);
}

void HttpTransfer::resume() {
    if (!paused_) return;
    paused_ = false;
    const CURLcode code = curl_easy_pause(easy_.get(), CURLPAUSE_CONT);  // may hand held bytes at once
    rethrow_callback_failure();
    if (content_failure_) return;  // the write error it caused; fill_pending raises the fault
    if (code != CURLE_OK) throw HttpError(error_text(code));
}

// Bytes already decoded go out first; then a failure of the transfer, even one that came
// with the body's last bytes (content that cannot be decoded). A coded body has come whole
// only when its stream has ended with it.
void HttpTransfer::fill_pending() {
    decode_held();
    if (pending_.empty()) {
        resume();
        pump_until([this] { return !pending_.empty() || content_failure_ || body_complete(); });
    }
    if (!pending_.empty()) return;
    if (content_failure_) std::rethrow_exception(content_failure_);
    if (finished_ && result_ != CURLE_OK) throw HttpError(error_text(result_));
    if (!body_complete()) {
        if (finished_) check_close_delimited_end();
        if (framed_length_ && received_ < *framed_length_) {
            throw HttpError("The response from " + url_ + " ended after " + std::to_string(received_) +
                            " of the " + announced_length_ + " bytes that its Content-Length announced");
        }
    }
    if (decoder_) decoder_->finish();
}

bool HttpTransfer::next_chunk(std::string& chunk) {
    if (pending_.empty()) fill_pending();
    if (pending_.empty()) return false;
    if (pending_.size() <= MAX_CHUNK_SIZE) {
        chunk.swap(pending_);
        pending_.clear();
    } else {
        chunk.assign(pending_, 0, MAX_CHUNK_SIZE);
        pending_.erase(0, MAX_CHUNK_SIZE);
    }
    return true;
}

HttpResponse::HttpResponse(std::unique_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status_code() const { return transfer_->status(); }

const std::string& HttpResponse::reason() const { return transfer_->reason(); }

const std::string& HttpResponse::url() const { return transfer_->url(); }

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    return transfer_->header(name);
}

void HttpResponse::raise_for_status() const {
    const std::string text = status_error_text(status_code(), reason(), url());
    if (!text.empty()) throw HttpError(text);
}

bool HttpResponse::next_chunk(std::string& chunk) { return transfer_->next_chunk(chunk); }

std::string HttpResponse::read_body() {
    std::string body;
    std::string chunk;
    while (next_chunk(chunk)) body += chunk;
    return body;
}

HttpResponse http_get(const std::string& url, double timeout) {
    start_curl_once();
    const CaStore ca_store = shared_ca_store(ca_bundle_path());
    std::string target = normalised_url(url);
    for (int followed = 0; followed <= MAX_REDIRECTS; ++followed) {
        auto transfer = std::make_unique<HttpTransfer>(target, timeout, another_reference(ca_store.get()));
        transfer->await_headers();
        const std::optional<std::string> location = transfer->header("Location");
        if (!is_redirect_status(transfer->status()) || !location) return HttpResponse(std::move(transfer));
        if (followed == MAX_REDIRECTS) break;
        target = redirect_target(target, *location);
    }
    throw HttpError("Exceeded " + std::to_string(MAX_REDIRECTS) + " redirects.");
}

std::string status_error_text(int status, const std::string& reason, const std::string& url) {
    const char* kind = nullptr;
    if (status >= 400 && status <= 499) kind = " Client Error: ";
    if (status >= 500 && status <= 599) kind = " Server Error: ";
    if (kind == nullptr) return "";
    return std::to_string(status) + kind + reason + " for url: " + url;
}

}  // namespace qor
