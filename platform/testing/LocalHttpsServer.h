#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "testing/TestDevice.h"

namespace vtest {

// The tests' HTTPS server (https_server.py beside this file) on 127.0.0.1, with test CAs of its
// own made at the start: "ca.pem" signed its certificate for "localhost", "other-ca.pem" did not.
// Its paths are listed in the script. It ends with this object, or with the test program.
class LocalHttpsServer {
 public:
  LocalHttpsServer();
  ~LocalHttpsServer();
  LocalHttpsServer(const LocalHttpsServer&) = delete;
  LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

  // 0 when the server did not start.
  int port() const { return port_; }
  // "https://<host>:<port><path>".
  std::string url(const std::string& path, const std::string& host = "localhost") const;
  // One of the files the server made ("ca.pem", "other-ca.pem").
  std::string file(const std::string& name) const { return directory_.path() + "/" + name; }

 private:
  TemporaryDirectory directory_;
  FILE* output_ = nullptr;
  int port_ = 0;
  pid_t pid_ = 0;
};

}  // namespace vtest
