// The CA bundle that every HTTPS request verifies the server against.
#pragma once

#include <openssl/types.h>

#include <filesystem>

namespace qor {

// QOR_CA_BUNDLE when it is set and not empty, else certs/cacert.pem beside the executable.
std::filesystem::path ca_bundle_path();

// The bundle's certificates as one store that every request shares. Each path is parsed once
// per process: a full system bundle costs tens of milliseconds, too much for every request.
// A missing file raises HttpError "Could not find a suitable TLS CA certificate bundle,
// invalid path: " and the path; so does a file without certificates, with its own text.
X509_STORE* shared_ca_store(const std::filesystem::path& path);

}  // namespace qor
