#pragma once

#include <string>

namespace crypto {

// What the linked OpenSSL offers a tunnel engine built over it, asked the way such an engine asks
// when it checks its configuration: names are looked up in the default library context, so a
// cipher only a provider that is not loaded has (BF-CBC) is not available.
namespace tunnelciphers {

bool isCipherAvailable(const std::string& name);
// A cipher a data channel can run: available and AEAD (GCM, ChaCha20-Poly1305) or CBC.
bool isDataChannelCipher(const std::string& name);
bool isDigestAvailable(const std::string& name);
// A TLS 1.2 cipher list OpenSSL can use; names in the "TLS-ECDHE-...-WITH-..." form (the
// standard names, dashes for underscores) are taken as the OpenSSL names they stand for.
bool isTlsCipherList(const std::string& list);
bool isTlsCipherSuites(const std::string& list);  // TLS 1.3
bool isTlsGroupList(const std::string& list);

}  // namespace tunnelciphers
}  // namespace crypto
