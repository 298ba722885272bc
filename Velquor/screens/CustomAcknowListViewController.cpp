/*
 * Adapts the inherited licence list to plain cells and its own row taps. viewDidLoad registers the
 * cell class that cellForRowAt then reuses, and a tap pushes the detail screen for the same row of
 * `acknowledgements`.
 */
#include "CustomAcknowListViewController.h"

#include "uikit/NavigationController.h"
#include "uikit/TableViewCell.h"

namespace velquor {

void CustomAcknowListViewController::viewDidLoad() {
  AcknowListViewController::viewDidLoad();
  // Must match the identifier cellForRowAt dequeues; in UIKit an unregistered one raises an
  // exception.
  tableView->registerClass<ui::TableViewCell>("UITableViewCell");
  navigationItem().leftBarButtonItem =
      ui::BarButtonItem::system(ui::BarButtonSystemItem::done,
                                weak_.bind(&CustomAcknowListViewController::dismissViewController));
}

std::shared_ptr<ui::TableViewCell> CustomAcknowListViewController::cellForRowAt(
    ui::TableView& view, const ui::IndexPath& indexPath) {
  auto cell = view.dequeueReusableCell("UITableViewCell", indexPath);
  // at() throws on a row outside the list, so the table's row count has to agree with
  // `acknowledgements`.
  cell->textLabel()->setText(acknowledgements.at(indexPath.row()).title);
  cell->accessoryType = ui::TableViewCellAccessoryType::disclosureIndicator;
  return cell;
}

void CustomAcknowListViewController::didSelectRowAt(ui::TableView&,
                                                    const ui::IndexPath& indexPath) {
  auto navigation = navigationController();
  if (!navigation) return;
  navigation->pushViewController(
      std::make_shared<sdk::AcknowViewController>(acknowledgements.at(indexPath.row())), true);
}

}  // namespace velquor
