#pragma once

namespace sdk {

// The second advertising SDK: the app only starts it at launch, which is recorded.
class SecondaryAdSdk {
 public:
  static SecondaryAdSdk& shared();
  void start() { ++startCount_; }
  bool isStarted() const { return startCount_ > 0; }
  int startCount() const { return startCount_; }

 private:
  int startCount_ = 0;
};

}  // namespace sdk
