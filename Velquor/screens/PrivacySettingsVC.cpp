/*
 * Shows the settings table and runs the consent steps when its row is tapped. editAdSettings()
 * clears the stored answer, asks for fresh consent information, loads a form if one is available
 * and presents it if consent is then required. Each later step starts from the callback of the one
 * before, so their order is fixed.
 */
#include "PrivacySettingsVC.h"

#include "sdk/ConsentForm.h"
#include "sdk/ConsentInformation.h"
#include "uikit/NavigationController.h"
#include "uikit/TableViewCell.h"

namespace velquor {

void PrivacySettingsVC::viewDidLoad() {
  ViewController::viewDidLoad();
  tableView->setIdentifier("privacySettingsTable");
  // Registered before the table has a data source, under the same identifier that cellForRowAt
  // dequeues; the two must stay equal.
  tableView->registerClass<ui::TableViewCell>("UITableViewCell");
  auto self = std::static_pointer_cast<PrivacySettingsVC>(shared_from_this());
  tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
  tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  view()->addSubview(tableView);
  // Holds for every navigation bar made from now on, the licence list's included.
  const auto blue = ui::Color::rgb(0.129, 0.588, 0.953);
  auto& appearance = ui::NavigationBarAppearance::shared();
  appearance.barTintColor = ui::Color::white();
  appearance.tintColor = blue;
  appearance.titleTextColor = blue;
}

void PrivacySettingsVC::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // The table is made with an empty frame, so it takes its size here and follows the view when the
  // layout changes, as on rotation.
  tableView->setFrame(view()->bounds());
}

int PrivacySettingsVC::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(dataArray.size());
}

std::shared_ptr<ui::TableViewCell> PrivacySettingsVC::cellForRowAt(ui::TableView& view,
                                                                   const ui::IndexPath& indexPath) {
  auto cell = view.dequeueReusableCell("UITableViewCell", indexPath);
  cell->textLabel()->setText(dataArray.at(indexPath.row()));
  cell->selectionStyle = ui::TableViewCellSelectionStyle::none;
  return cell;
}

void PrivacySettingsVC::didSelectRowAt(ui::TableView&, const ui::IndexPath& indexPath) {
  // Matched by text, not by row number: if the wording here and in dataArray differ, the tap does
  // nothing.
  if (dataArray.at(indexPath.row()) == "Edit Ad Settings") editAdSettings();
}

// The consent SDK's errors are neither shown nor logged: the screen stays as it was.
void PrivacySettingsVC::editAdSettings() {
  auto& consent = sdk::ConsentInformation::shared();
  // Forgets the earlier decision, because the form is presented below only while the status is
  // "required", which it no longer is once an answer has been stored.
  consent.reset();
  sdk::RequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  auto loaded = weak_.bind([](PrivacySettingsVC& self, std::shared_ptr<sdk::ConsentForm> form,
                              foundation::OptionalError error) {
    if (error || !form) return;
    // The otherwise empty completion captures the form, so the form lives at least as long as that
    // callback.
    if (sdk::ConsentInformation::shared().consentStatus() == sdk::ConsentStatus::required)
      form->present(std::static_pointer_cast<PrivacySettingsVC>(self.shared_from_this()),
                    [form](foundation::OptionalError) {});
  });
  consent.requestConsentInfoUpdate(parameters, [loaded](foundation::OptionalError) {
    // The request's error is passed over; the form status alone decides whether to go on.
    if (sdk::ConsentInformation::shared().formStatus() != sdk::FormStatus::available) return;
    sdk::ConsentForm::load(loaded);
  });
}

}  // namespace velquor
