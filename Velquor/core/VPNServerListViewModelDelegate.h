#pragma once

namespace velquor {

// Told once that the downloaded server list is there (configurations decrypted, pings started).
class VPNServerListViewModelDelegate {
 public:
  virtual ~VPNServerListViewModelDelegate() = default;
  virtual void serverListDidLoad() = 0;
};

}  // namespace velquor
