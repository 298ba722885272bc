/*
 * Declares a table screen that is its own data source and delegate: the rows come from dataArray,
 * and a tap on one leads to the private consent flow.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/WeakFactory.h"
#include "uikit/TableView.h"
#include "uikit/ViewController.h"

namespace velquor {

// "Privacy Settings": one row that lets the user take the advertising-consent decision again.
class PrivacySettingsVC : public ui::ViewController,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate {
 public:
  std::shared_ptr<ui::TableView> tableView =
      std::make_shared<ui::TableView>(ui::Rect{}, ui::TableViewStyle::plain);
  // Each text is both what the row shows and what didSelectRowAt compares, so a new wording has to
  // change in both places. The row count follows the size.
  const std::vector<std::string> dataArray{"Edit Ad Settings"};

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  int numberOfRowsInSection(ui::TableView& view, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& view,
                                                  const ui::IndexPath& indexPath) override;
  void didSelectRowAt(ui::TableView& view, const ui::IndexPath& indexPath) override;

 private:
  void editAdSettings();

  // The form-loading callback is bound through this, so a form that arrives after the screen has
  // gone is not presented.
  foundation::WeakFactory<PrivacySettingsVC> weak_{this};
};

}  // namespace velquor
