/*
 * Starts a Python HTTPS server as a child process, learns its port and pid from the first two
 * numbers it prints, and stops it by that pid.
 */
#include "testing/LocalHttpsServer.h"

#include <signal.h>

namespace vtest {

LocalHttpsServer::LocalHttpsServer() {
  if (directory_.path().empty()) return;
  const std::string command =
      "exec python3 " VELQUOR_TESTING_DIR "/https_server.py '" + directory_.path() + "'";
  output_ = ::popen(command.c_str(), "r");
  if (!output_) return;
  int port = 0, pid = 0;
  if (std::fscanf(output_, "%d %d", &port, &pid) != 2) return;
  port_ = port;
  pid_ = pid;
}

LocalHttpsServer::~LocalHttpsServer() {
  // The signal goes first because pclose waits for the child to exit.
  if (pid_ > 0) ::kill(pid_, SIGTERM);
  if (output_) ::pclose(output_);
}

std::string LocalHttpsServer::url(const std::string& path, const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port_) + path;
}

}  // namespace vtest
