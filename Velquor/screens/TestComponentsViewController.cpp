/*
 * Shows a small table whose rows come from a fixed list and opens the mediation debugger when the
 * first row is tapped. The table gets its delegate and data source once the view has loaded.
 */
#include "TestComponentsViewController.h"

#include "sdk/AdSdk.h"
#include "uikit/TableViewCell.h"
#include "velquor/BuildSettings.h"

namespace velquor {

// The list is const, so it has to be filled here; its order matters because didSelectRowAt goes by
// position.
TestComponentsViewController::TestComponentsViewController()
    : testComponentsList{build::kMediationProduct} {}

void TestComponentsViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  if (!testComponentsTableView) return;
  auto self = std::static_pointer_cast<TestComponentsViewController>(shared_from_this());
  testComponentsTableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  testComponentsTableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
}

int TestComponentsViewController::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(testComponentsList.size());
}

std::shared_ptr<ui::TableViewCell> TestComponentsViewController::cellForRowAt(
    ui::TableView& view, const ui::IndexPath& indexPath) {
  auto cell = view.dequeueReusableCell("testComponentCell", indexPath);
  // The row count comes from the same list, which keeps this index in range; at would throw
  // otherwise.
  cell->textLabel()->setText(testComponentsList.at(indexPath.row()));
  return cell;
}

void TestComponentsViewController::didSelectRowAt(ui::TableView&, const ui::IndexPath& indexPath) {
  if (indexPath.row() == 0) sdk::AdSdk::shared().showMediationDebugger();
}

}  // namespace velquor
