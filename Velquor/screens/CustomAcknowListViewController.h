#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/WeakFactory.h"
#include "sdk/AcknowListViewController.h"

namespace velquor {

// "Open Source Licenses": the licence list package's screen with plain rows, a Done button and
// the detail screen pushed only inside a navigation controller.
class CustomAcknowListViewController : public sdk::AcknowListViewController {
 public:
  CustomAcknowListViewController() = default;
  CustomAcknowListViewController(const std::string& acknowledgementsPath, ui::TableViewStyle style)
      : AcknowListViewController(acknowledgementsPath, style) {}
  CustomAcknowListViewController(std::vector<sdk::Acknow> acknowledgements,
                                 ui::TableViewStyle style)
      : AcknowListViewController(std::move(acknowledgements), style) {}

  void viewDidLoad() override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& view,
                                                  const ui::IndexPath& indexPath) override;
  void didSelectRowAt(ui::TableView& view, const ui::IndexPath& indexPath) override;

  foundation::WeakFactory<CustomAcknowListViewController> weak_{this};
};

}  // namespace velquor
