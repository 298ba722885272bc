/*
 * Tells whether the linked OpenSSL accepts a cipher, digest or TLS setting by asking the library
 * itself. Single algorithms are fetched by name and released again; TLS lists are applied to a
 * context made for that one question. Both paths run setUpOpenSSL before their first fetch or
 * context, and no answer is kept between calls.
 */
#include "crypto/TunnelCiphers.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "crypto/OpenSSL.h"

namespace crypto::tunnelciphers {
namespace {

using Cipher = std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)>;
using Context = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

Cipher fetch(const std::string& name) {
  setUpOpenSSL();
  return Cipher(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr), EVP_CIPHER_free);
}

// A fresh context to try a setting on: what it refuses, the engine's context refuses too.
Context context() {
  setUpOpenSSL();
  return Context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// "TLS-ECDHE-RSA-WITH-AES-256-GCM-SHA384" to the OpenSSL name of the cipher whose standard name
// it spells; other names stay as they are.
std::string openSSLName(const std::string& name, SSL_CTX* ctx) {
  if (upper(name).rfind("TLS-", 0) != 0) return name;
  std::string standard = upper(name);
  std::replace(standard.begin(), standard.end(), '-', '_');
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx), SSL_free);
  if (!ssl) return name;
  // Widens the list on this SSL object only, so a name is found even when the default list leaves
  // its cipher out; the context that later judges the list keeps its own settings.
  SSL_set_cipher_list(ssl.get(), "ALL:COMPLEMENTOFALL:@SECLEVEL=0");
  STACK_OF(SSL_CIPHER)* all = SSL_get_ciphers(ssl.get());
  for (int i = 0; all && i < sk_SSL_CIPHER_num(all); ++i) {
    const SSL_CIPHER* cipher = sk_SSL_CIPHER_value(all, i);
    if (const char* known = SSL_CIPHER_standard_name(cipher); known && standard == known)
      return SSL_CIPHER_get_name(cipher);
  }
  return name;
}

}  // namespace

bool isCipherAvailable(const std::string& name) {
  return static_cast<bool>(fetch(name));
}

bool isDataChannelCipher(const std::string& name) {
  const auto cipher = fetch(name);
  if (!cipher) return false;
  const int mode = EVP_CIPHER_get_mode(cipher.get());
  const bool aead = (EVP_CIPHER_get_flags(cipher.get()) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
  // ChaCha20-Poly1305 has neither of these modes, so it is matched by name in any letter case;
  // other AEAD modes, such as CCM, are turned down.
  return mode == EVP_CIPH_CBC_MODE || mode == EVP_CIPH_GCM_MODE ||
         (aead && upper(name) == "CHACHA20-POLY1305");
}

bool isDigestAvailable(const std::string& name) {
  setUpOpenSSL();
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> digest(
      EVP_MD_fetch(nullptr, name.c_str(), nullptr), EVP_MD_free);
  return static_cast<bool>(digest);
}

bool isTlsCipherList(const std::string& list) {
  auto ctx = context();
  if (!ctx) return false;
  std::string translated;
  // "A:B" gives "A" (0 to 1), then "B" (2 to 3), and start = 4 ends the loop.
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    if (!translated.empty()) translated += ':';
    translated += openSSLName(list.substr(start, end - start), ctx.get());
    start = end + 1;
  }
  // OpenSSL passes over names it does not know, so one usable cipher is enough for the list to be
  // accepted.
  return SSL_CTX_set_cipher_list(ctx.get(), translated.c_str()) == 1;
}

bool isTlsCipherSuites(const std::string& list) {
  auto ctx = context();
  return ctx && SSL_CTX_set_ciphersuites(ctx.get(), list.c_str()) == 1;
}

bool isTlsGroupList(const std::string& list) {
  auto ctx = context();
  return ctx && SSL_CTX_set1_groups_list(ctx.get(), list.c_str()) == 1;
}

}  // namespace crypto::tunnelciphers
