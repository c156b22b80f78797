#include "http/ca_bundle.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "filesystem_ops.h"
#include "http/http_error.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

struct X509StoreDeleter {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePointer = std::unique_ptr<X509_STORE, X509StoreDeleter>;

std::string openssl_error_text() {
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0) return "no certificate found";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

StorePointer load_store(const fs::path& path) {
    const std::string name = platform::path_to_utf8(path);
    StorePointer store(X509_STORE_new());
    if (!store) throw HttpError("Could not create a TLS certificate store: " + openssl_error_text());
    if (X509_STORE_load_file(store.get(), name.c_str()) != 1) {
        throw HttpError("Could not load the TLS CA certificate bundle " + name + ": " + openssl_error_text());
    }
    // As libcurl sets up its own store: trusted issuers first, and any certificate of the
    // bundle may anchor a chain.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

}  // namespace

fs::path ca_bundle_path() {
    const std::optional<std::string> chosen = platform::env("QOR_CA_BUNDLE");
    if (chosen && !chosen->empty()) return platform::path_from_utf8(*chosen);
    return platform::executable_path().parent_path() / "certs" / "cacert.pem";
}

X509_STORE* shared_ca_store(const fs::path& path) {
    if (!entry_exists(path)) {
        throw HttpError("Could not find a suitable TLS CA certificate bundle, invalid path: " +
                        platform::path_to_utf8(path));
    }
    static std::mutex mutex;
    static std::map<fs::path, StorePointer> stores;
    const std::lock_guard<std::mutex> lock(mutex);
    StorePointer& store = stores[path];
    if (!store) store = load_store(path);
    return store.get();
}

}  // namespace qor
