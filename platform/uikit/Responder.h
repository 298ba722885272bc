#pragma once

#include <memory>

namespace ui {

// The base of everything that takes part in event handling: views, controllers, the
// application. First-responder status lives in the window (see TextField).
class Responder : public std::enable_shared_from_this<Responder> {
 public:
  Responder() = default;
  virtual ~Responder() = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder() { return false; }
  virtual bool resignFirstResponder() { return true; }
  // Resigns without asking anyone (a window closing, a forced end of editing).
  virtual void forceResignFirstResponder() { resignFirstResponder(); }
  virtual bool isFirstResponder() const { return false; }
};

}  // namespace ui
