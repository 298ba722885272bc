#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "uikit/TableView.h"
#include "uikit/ViewController.h"

namespace sdk {

// One open-source package the app includes: its title and its licence text.
struct Acknow {
  std::string title;
  std::string text;
};

// Reads an acknowledgements property list ({"PreferenceSpecifiers": [{"Title", "FooterText"}]}).
// Fails, saying why, for a file that cannot be read or is not such a list.
foundation::Expected<std::vector<Acknow>> readAcknowledgements(const std::string& path);

// The licence text of one package.
class AcknowViewController : public ui::ViewController {
 public:
  explicit AcknowViewController(Acknow acknowledgement);
  const Acknow& acknowledgement() const { return acknowledgement_; }
  void loadView() override;

 private:
  Acknow acknowledgement_;
};

// The open-source licence list package's list screen: one row per package. The plain
// initialiser reads "Acknowledgements.plist" from the main bundle's resources; an unreadable
// file is logged and leaves the list empty.
class AcknowListViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
 public:
  AcknowListViewController();
  AcknowListViewController(const std::string& acknowledgementsPath, ui::TableViewStyle style);
  AcknowListViewController(std::vector<Acknow> acknowledgements, ui::TableViewStyle style);

  std::vector<Acknow> acknowledgements;
  std::shared_ptr<ui::TableView> tableView;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  // The package's own close action.
  void dismissViewController();

  int numberOfRowsInSection(ui::TableView& view, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& view,
                                                  const ui::IndexPath& indexPath) override;
  void didSelectRowAt(ui::TableView& view, const ui::IndexPath& indexPath) override;

 private:
  ui::TableViewStyle style_;
};

}  // namespace sdk
