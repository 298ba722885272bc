#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uikit/Responder.h"
#include "uikit/View.h"

namespace ui {

// Interface files as a registry: a builder per name makes the file's top-level views and
// connects the owner's outlets. The owner is passed as it is (also from inside its own
// constructor); a builder registered for an owner type connects nothing to an owner of another
// type, or to none.
class Nib {
 public:
  using Objects = std::vector<std::shared_ptr<View>>;
  using Builder = std::function<Objects(Responder* owner)>;

  static void registerNib(const std::string& name, Builder builder);
  template <typename Owner>
  static void registerNib(const std::string& name, std::function<Objects(Owner* owner)> builder) {
    registerNib(name, Builder([builder](Responder* owner) {
                  return builder(dynamic_cast<Owner*>(owner));
                }));
  }
  static bool exists(const std::string& name);
  // Drops every registration (tests).
  static void reset();

  // The file's top-level views; empty (logged) for an unknown name.
  static Objects loadNibNamed(const std::string& name, Responder* owner);

  explicit Nib(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  Objects instantiate(Responder* owner) const { return loadNibNamed(name_, owner); }

 private:
  std::string name_;
};

// Makes a view for an interface file, named by its outlet so drivers can find it.
template <typename T, typename... Args>
std::shared_ptr<T> makeOutlet(const std::string& outletName, Args&&... args) {
  auto view = std::make_shared<T>(std::forward<Args>(args)...);
  view->setIdentifier(outletName);
  return view;
}

}  // namespace ui
