#include "http/ca_bundle.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "http/http_error.h"
#include "platform/file_identity.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace qor {
namespace {

// The newest store parsed from one path, and the identity of the file it was parsed from.
struct ParsedBundle {
    platform::FileIdentity identity;
    CaStore store;
};

std::string openssl_error_text() {
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0) return "no certificate found";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

CaStore load_store(const fs::path& path) {
    const std::string name = platform::path_to_utf8(path);
    CaStore store(X509_STORE_new());
    if (!store) throw HttpError("Could not create a TLS certificate store: " + openssl_error_text());
    if (X509_STORE_load_file(store.get(), name.c_str()) != 1) {
        throw HttpError("Could not load the TLS CA certificate bundle " + name + ": " + openssl_error_text());
    }
    // As libcurl sets up its own store: trusted issuers first, and any certificate of the
    // bundle may anchor a chain.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

platform::FileIdentity identity_of_bundle(const fs::path& path) {
    const std::optional<platform::FileIdentity> identity = platform::file_identity(path);
    if (!identity) {
        throw HttpError("Could not find a suitable TLS CA certificate bundle, invalid path: " +
                        platform::path_to_utf8(path));
    }
    return *identity;
}

}  // namespace

void CaStoreRelease::operator()(X509_STORE* store) const { X509_STORE_free(store); }

CaStore another_reference(X509_STORE* store) {
    if (X509_STORE_up_ref(store) != 1) throw HttpError("Could not share the TLS certificate store");
    return CaStore(store);
}

fs::path ca_bundle_path() {
    const std::optional<std::string> chosen = platform::env("QOR_CA_BUNDLE");
    if (chosen && !chosen->empty()) return platform::path_from_utf8(*chosen);
    return platform::executable_path().parent_path() / "certs" / "cacert.pem";
}

CaStore shared_ca_store(const fs::path& path) {
    const platform::FileIdentity identity = identity_of_bundle(path);
    static std::mutex mutex;
    static std::map<fs::path, ParsedBundle> bundles;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto known = bundles.find(path);
    if (known != bundles.end() && known->second.identity == identity) {
        return another_reference(known->second.store.get());
    }
    // The store it replaces lives on as long as a request still holds it.
    CaStore store = load_store(path);
    ParsedBundle& bundle = bundles[path];
    bundle = ParsedBundle{identity, std::move(store)};
    return another_reference(bundle.store.get());
}

}  // namespace qor
