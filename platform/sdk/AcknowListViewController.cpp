/*
 * Turns a property list of package licences into a table screen, and pushes a text screen for the
 * row that is tapped. The list is filled at construction, from a file or from a ready vector, and
 * the table is only created in loadView. Row count, row titles and the pushed entry all come from
 * that one vector by row index. The controller acts as the table's data source and delegate
 * itself.
 */
#include "sdk/AcknowListViewController.h"

#include "foundation/Bundle.h"
#include "foundation/Console.h"
#include "foundation/FileSystem.h"
#include "foundation/PropertyListSerialization.h"
#include "uikit/NavigationController.h"
#include "uikit/TableViewCell.h"
#include "uikit/TextView.h"

namespace sdk {

namespace {
constexpr const char* kCellIdentifier = "AcknowCell";
constexpr const char* kErrorDomain = "AcknowListErrorDomain";
}  // namespace

foundation::Expected<std::vector<Acknow>> readAcknowledgements(const std::string& path) {
  auto fail = [](const std::string& why) { return foundation::Error{kErrorDomain, 0, why}; };
  auto bytes = foundation::fs::readFile(path);
  if (!bytes) return fail("cannot read " + path);
  auto list = foundation::PropertyListSerialization::propertyListFromData(*bytes);
  // A failed parse, a missing key and a value of another type all carry on as null, so the single
  // check on entries covers the three cases.
  const auto* root = list ? list->find("PreferenceSpecifiers") : nullptr;
  const auto* entries = root ? root->get<foundation::PlistValue::Array>() : nullptr;
  if (!entries) return fail(path + " is not an acknowledgements list");
  std::vector<Acknow> out;
  for (const auto& entry : *entries) {
    const auto* title = entry.find("Title");
    const auto* text = entry.find("FooterText");
    // An entry without a string title is skipped, while one without a footer is kept with empty
    // text. For example, {Title "A", FooterText "x"}, {FooterText "y"} and {Title "B"} give two
    // results: "A" with "x", and "B" with "".
    if (!title || !title->get<std::string>()) continue;
    out.push_back({*title->get<std::string>(),
                   text && text->get<std::string>() ? *text->get<std::string>() : ""});
  }
  return out;
}

AcknowViewController::AcknowViewController(Acknow acknowledgement)
    : acknowledgement_(std::move(acknowledgement)) {
  // Reads the member because the parameter has already been moved from.
  setTitle(acknowledgement_.title);
}

void AcknowViewController::loadView() {
  ViewController::loadView();
  auto text = std::make_shared<ui::TextView>(view()->bounds());
  text->setIdentifier("acknowledgementText");
  text->isEditable = false;
  text->setText(acknowledgement_.text);
  view()->addSubview(text);
}

AcknowListViewController::AcknowListViewController()
    : AcknowListViewController(
          foundation::Bundle::main().pathForResource("Acknowledgements", "plist"),
          ui::TableViewStyle::grouped) {}

AcknowListViewController::AcknowListViewController(const std::string& acknowledgementsPath,
                                                   ui::TableViewStyle style)
    : style_(style) {
  if (auto list = readAcknowledgements(acknowledgementsPath))
    acknowledgements = std::move(list).value();
  else
    foundation::NSLog("Acknowledgements: " + list.error().localizedDescription);
}

AcknowListViewController::AcknowListViewController(std::vector<Acknow> list,
                                                   ui::TableViewStyle style)
    : acknowledgements(std::move(list)), style_(style) {}

void AcknowListViewController::loadView() {
  ViewController::loadView();
  // The table is built here and not in the constructor, which is why the style has to be kept in
  // style_ until now.
  tableView = std::make_shared<ui::TableView>(view()->bounds(), style_);
  tableView->setIdentifier("acknowledgementsTable");
  // Has to be the same identifier that cellForRowAt dequeues with.
  tableView->registerClass<ui::TableViewCell>(kCellIdentifier);
  // shared_from_this yields a base class pointer, so it is cast down before it can convert to the
  // two table interfaces. This needs a shared_ptr that already owns the controller, so it could
  // not be done in a constructor.
  auto self = std::dynamic_pointer_cast<AcknowListViewController>(shared_from_this());
  tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
  tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  view()->addSubview(tableView);
}

void AcknowListViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // The table was given its frame once at load, so it has to follow later size changes. The check
  // covers a layout pass that comes before the table exists.
  if (tableView) tableView->setFrame(view()->bounds());
}

void AcknowListViewController::dismissViewController() {
  dismiss(true);
}

// The section is ignored: the full count is returned for whichever one is asked about.
int AcknowListViewController::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(acknowledgements.size());
}

std::shared_ptr<ui::TableViewCell> AcknowListViewController::cellForRowAt(
    ui::TableView& view, const ui::IndexPath& indexPath) {
  auto cell = view.dequeueReusableCell(kCellIdentifier, indexPath);
  // at() throws for a row beyond the list instead of reading past its end.
  cell->textLabel()->setText(acknowledgements.at(indexPath.row()).title);
  return cell;
}

void AcknowListViewController::didSelectRowAt(ui::TableView&, const ui::IndexPath& indexPath) {
  // Without a navigation controller a tap does nothing. The pushed screen gets its own copy of the
  // entry, so it does not depend on this list afterwards.
  if (auto navigation = navigationController())
    navigation->pushViewController(
        std::make_shared<AcknowViewController>(acknowledgements.at(indexPath.row())), true);
}

}  // namespace sdk
