#include "crypto/OpenSSL.h"

// The per-library loaders are deprecated, and the only loaders that still work once the set-up
// has declined the tables (see loadErrorTables).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cctype>
#include <mutex>

namespace crypto {
namespace {

// OpenSSL's own switch for the tables (OPENSSL_INIT_LOAD_CRYPTO_STRINGS) shares a run-once with
// the set-up's choice not to load them, so after the set-up it does nothing. Each library's own
// loader does not go through it. The few libraries without one (providers, encoders, decoders,
// HTTP, CMP) keep their reason as a number, after the library's name.
void loadErrorTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (auto load : {ERR_load_ERR_strings,    ERR_load_SSL_strings,    ERR_load_ASN1_strings,
                      ERR_load_ASYNC_strings,  ERR_load_BIO_strings,    ERR_load_BN_strings,
                      ERR_load_BUF_strings,    ERR_load_CMS_strings,    ERR_load_COMP_strings,
                      ERR_load_CONF_strings,   ERR_load_CRYPTO_strings, ERR_load_CT_strings,
                      ERR_load_DH_strings,     ERR_load_DSA_strings,    ERR_load_EC_strings,
                      ERR_load_ENGINE_strings, ERR_load_EVP_strings,    ERR_load_KDF_strings,
                      ERR_load_OBJ_strings,    ERR_load_OCSP_strings,   ERR_load_OSSL_STORE_strings,
                      ERR_load_PEM_strings,    ERR_load_PKCS12_strings, ERR_load_PKCS7_strings,
                      ERR_load_RAND_strings,   ERR_load_RSA_strings,    ERR_load_TS_strings,
                      ERR_load_UI_strings,     ERR_load_X509_strings,   ERR_load_X509V3_strings})
      load();
  });
}

bool isUpperHex(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
}

}  // namespace

void setUpOpenSSL() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The defaults otherwise: the system's configuration (its policy applies) and every cipher
    // and digest registered.
    OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_NO_LOAD_SSL_STRINGS,
                     nullptr);
  });
}

std::string readableOpenSSLErrors(std::string_view text) {
  // What ERR_error_string_n writes: "error:" and the code in eight hex digits, then library,
  // function (empty since OpenSSL 3) and reason, split by colons; an unknown reason reads
  // "reason(N)", and only such a code is rewritten.
  static constexpr std::string_view kStart = "error:", kUnknown = "reason(";
  constexpr std::size_t kCodeDigits = 8;
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find(kStart); at != std::string_view::npos;
       at = text.find(kStart, at + 1)) {
    const std::size_t code = at + kStart.size();
    if (text.size() < code + kCodeDigits + 1 || text[code + kCodeDigits] != ':') continue;
    std::size_t digits = 0;
    while (digits < kCodeDigits && isUpperHex(text[code + digits])) ++digits;
    if (digits != kCodeDigits) continue;
    // Library and function, then the reason up to its closing parenthesis.
    std::size_t reason = code + kCodeDigits + 1;
    for (int field = 0; field < 2 && reason != std::string_view::npos; ++field) {
      reason = text.find(':', reason);
      if (reason != std::string_view::npos) ++reason;
    }
    if (reason == std::string_view::npos || text.substr(reason, kUnknown.size()) != kUnknown)
      continue;
    const std::size_t end = text.find(')', reason);
    if (end == std::string_view::npos) continue;

    loadErrorTables();
    char readable[256];
    ERR_error_string_n(std::stoul(std::string(text.substr(code, kCodeDigits)), nullptr, 16),
                       readable, sizeof readable);
    out.append(text.substr(done, at - done)).append(readable);
    done = end + 1;
    at = end;
  }
  return out.append(text.substr(done));
}

}  // namespace crypto
