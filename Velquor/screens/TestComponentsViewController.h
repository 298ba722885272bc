#pragma once

#include <memory>
#include <string>
#include <vector>

#include "uikit/TableView.h"
#include "uikit/ViewController.h"

namespace velquor {

// The hidden test screen: one row that opens the ad SDK's mediation debugger. Made from the
// storyboard "Main" ("TestComponentsVC").
class TestComponentsViewController : public ui::ViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
 public:
  std::shared_ptr<ui::TableView> testComponentsTableView;
  const std::vector<std::string> testComponentsList;

  TestComponentsViewController();
  void viewDidLoad() override;

  int numberOfSections(ui::TableView& view) override { return 1; }
  int numberOfRowsInSection(ui::TableView& view, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& view,
                                                  const ui::IndexPath& indexPath) override;
  void didSelectRowAt(ui::TableView& view, const ui::IndexPath& indexPath) override;
};

}  // namespace velquor
