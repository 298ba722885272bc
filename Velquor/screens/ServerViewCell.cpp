/*
 * Fills one row of the server list with a title, a flag or icon and the "Use It" text. The two
 * configure methods share the title builder, showUseIt and loadFlag, and differ in the suffix and
 * in the Best Location case, which is recognised by name. Missing outlets are skipped, so a partly
 * connected cell still shows the rest.
 */
#include "ServerViewCell.h"

#include "PromotedApps.h"
#include "sdk/RemoteImageLoader.h"

namespace velquor {

namespace {
const ui::Color kNavy = ui::Color::rgb(0, 0, 0.373);
const ui::Font kTitleFont = ui::Font::named("Quicksand-Medium", 16);
const ui::Font kSmallFont = ui::Font::named("Quicksand-Medium", 12);
constexpr const char* kBestLocation = "Best Location";
}  // namespace

const ui::Color ServerViewCell::kGrey = ui::Color::white(0.459, 1);
const ui::Color ServerViewCell::kUseBlue = ui::Color::rgb(0.012, 0.604, 0.890);

void ServerViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  // Half the height gives fully rounded ends: a general view 40 high yields a radius of 20.
  if (auto general = generalView.lock()) layer()->cornerRadius = general->bounds().height() / 2;
}

ui::AttributedString ServerViewCell::makeServerTitle(const std::string& name,
                                                     const std::string& suffix) {
  ui::AttributedString title(name + suffix, std::nullopt, kNavy);
  // The length is taken from an attributed string because ranges count its units, which may differ
  // from the bytes in name. "France - free" gets the ranges {0, 6} and {6, 7}; the fixed 7 means a
  // suffix must be exactly that long.
  const std::size_t nameLength = ui::AttributedString(name).length();
  title.addAttributes({0, nameLength}, kTitleFont, kGrey);
  title.addAttributes({nameLength, 7}, kSmallFont, kGrey);
  return title;
}

void ServerViewCell::showUseIt() {
  if (!useLabel) return;
  useLabel->setText("Use It");
  useLabel->setTextColor(kUseBlue);
}

void ServerViewCell::loadFlag(const ServerListModel& server) {
  auto image = countryImage.lock();
  auto url = urlFromText(server._serverFlagUrl.value_or(""));
  if (!image || !url) return;
  sdk::RemoteImageLoader::shared().setImage(image, *url);
}

void ServerViewCell::configureFreeServer(const ServerListModel& server) {
  const std::string name = server._serverCountryName.value_or("");
  auto label = serverLabel.lock();
  if (name == kBestLocation) {
    if (label) label->setText(kBestLocation);
    if (auto image = countryImage.lock()) image->setImage(ui::Image::named("bestLocationIcon"));
  } else if (label) {
    label->setAttributedText(makeServerTitle(name, " - free"));
  }
  showUseIt();
  // Best Location already has its bundled icon, which a loaded flag would replace.
  if (name != kBestLocation) loadFlag(server);
}

void ServerViewCell::configureFastServer(const ServerListModel& server) {
  if (auto label = serverLabel.lock())
    label->setAttributedText(makeFastServerTitle(server._serverCountryName.value_or("")));
  showUseIt();
  loadFlag(server);
}

}  // namespace velquor
