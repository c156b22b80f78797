// The CA bundle that every HTTPS request verifies the server against.
#pragma once

#include <openssl/types.h>

#include <filesystem>
#include <memory>

namespace qor {

struct CaStoreRelease {
    void operator()(X509_STORE* store) const;
};
// One reference to a store: the store lives while any request still holds one.
using CaStore = std::unique_ptr<X509_STORE, CaStoreRelease>;

// QOR_CA_BUNDLE when it is set and not empty, else certs/cacert.pem beside the executable.
std::filesystem::path ca_bundle_path();

// The bundle's certificates as one store. The file's identity (where it lives, its size, its
// last modification) is read again on every call: the file as it stands is parsed once per
// process, since a full system bundle costs tens of milliseconds, too much for every request;
// a changed one is parsed afresh, and only the newest store of each path is kept.
// A missing file raises HttpError "Could not find a suitable TLS CA certificate bundle,
// invalid path: " and the path; so does a file without certificates, with its own text.
CaStore shared_ca_store(const std::filesystem::path& path);

// A further reference to the same store.
CaStore another_reference(X509_STORE* store);

}  // namespace qor
