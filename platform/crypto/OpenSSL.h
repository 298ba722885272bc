#pragma once

#include <string>
#include <string_view>

namespace crypto {

// OpenSSL for this process: the system's configuration and the cipher set-up, without the
// error-message tables (about 0.6 MB that only a failure reads). Every user of OpenSSL in the
// process, directly or through a library over it, calls this before its first OpenSSL call; any
// later call does nothing.
void setUpOpenSSL();

// The text with each OpenSSL error code in it ("error:0A00010B:lib(20)::reason(267)", as a
// library over OpenSSL prints one while the tables are not loaded) read out as OpenSSL prints it
// with its tables ("error:0A00010B:SSL routines::wrong version number"). The tables are loaded
// the first time a text needs them. Every place that shows an OpenSSL error goes through this.
std::string readableOpenSSLErrors(std::string_view text);

}  // namespace crypto
