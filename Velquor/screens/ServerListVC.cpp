/*
 * Fills a three-section collection view from the shared server lists and turns a tap on a server
 * or on Best Location into a report to the delegate, followed by dismissal. Item positions carry
 * the meaning: item 0 of the second and third sections is a title, so a server shown at item n is
 * element n - 1 of its list. The counting, cell and selection methods have to agree on that
 * layout. If the list is still empty at load, the screen listens to the list view model until the
 * data arrives or the screen disappears. A native ad is requested separately and does not affect
 * the rows.
 */
#include "ServerListVC.h"

#include "PromotedApps.h"
#include "QuickAccessCollectionViewCell.h"
#include "QuickAccessHeaderCollectionViewCell.h"
#include "ServerViewCell.h"
#include "core/DeviceCategory.h"
#include "core/ServerListState.h"
#include "core/VPNServerListViewModel.h"
#include "core/VPNTime.h"
#include "sdk/SecondaryAdSdk.h"
#include "sdk/ToastActivity.h"
#include "uikit/LayoutConstraint.h"
#include "uikit/Nib.h"
#include "uikit/Storyboard.h"
#include "velquor/BuildSettings.h"

namespace velquor {

std::shared_ptr<ServerListVC> ServerListVC::presentFrom(
    ui::ViewController& opener, std::shared_ptr<ServerListViewControllerDelegate> delegate) {
  auto storyboard = ui::Storyboard::named("Main");
  auto screen = storyboard ? storyboard->instantiate<ServerListVC>("ServerListVC") : nullptr;
  if (!screen) return nullptr;
  // Style and delegate are set before present, so the screen is fully configured by the time it
  // starts to show.
  screen->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
  screen->delegate = std::move(delegate);
  opener.present(screen, true);
  return screen;
}

void ServerListVC::viewDidLoad() {
  ViewController::viewDidLoad();
  // shared_from_this works only once a shared_ptr owns the screen, so this wiring cannot move into
  // a constructor.
  auto self = std::static_pointer_cast<ServerListVC>(shared_from_this());
  if (serverList().empty()) {
    if (auto& model = serverListViewModel()) {
      // The current delegate must be saved before it is overwritten, since handBackListDelegate
      // restores it from this field.
      displacedListDelegate_ = model->delegate;
      model->delegate = std::static_pointer_cast<VPNServerListViewModelDelegate>(self);
    }
    sdk::makeToastActivity(*view());
  }
  if (auto list = collectionview.lock()) {
    registerListCells(*list);
    list->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
    list->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
  }
  auto objects = ui::Nib::loadNibNamed("nativeAdCell", nullptr);
  // The nib serves only as a gate here: its view is dropped, and the ad is requested with the view
  // that makeNativeAdView builds.
  if (!objects.empty() && std::dynamic_pointer_cast<sdk::SecondaryNativeAdView>(objects.front()))
    loadListNativeAd();
}

void ServerListVC::viewWillAppear(bool) {
  ViewController::viewWillAppear(true);
}

void ServerListVC::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  // Covers a user who leaves before the list arrives; after serverListDidLoad has handed the role
  // back, this call changes nothing.
  handBackListDelegate();
}

void ServerListVC::handBackListDelegate() {
  auto& model = serverListViewModel();
  // Restores only while the model still names this screen, so a delegate installed by someone else
  // in the meantime is not overwritten. It also ends the call here when the list was already
  // filled at load and the role was never taken.
  if (!model || model->delegate.lock().get() != this) return;
  model->delegate = displacedListDelegate_;
}

// These identifiers must match the ones cellForItemAt dequeues.
void ServerListVC::registerListCells(ui::CollectionView& list) {
  list.registerNib("ServerViewCell", "standartCell");
  list.registerNib("QuickAccessHeader", "quickHeaderCell");
  list.registerNib("QuickAccessCell", "quickAccessCell");
}

void ServerListVC::backHomeClicked() {
  dismiss(true);
}

void ServerListVC::serverListDidLoad() {
  if (auto list = collectionview.lock()) list->reloadData();
  sdk::hideToastActivity(*view());
  // The role goes back before the news is passed on, so the displaced delegate already holds it
  // while it handles the call. The field keeps its value after the hand-back, which the next line
  // relies on.
  handBackListDelegate();
  if (auto displaced = displacedListDelegate_.lock()) displaced->serverListDidLoad();
}

int ServerListVC::numberOfItemsInSection(ui::CollectionView&, int section) {
  if (section == 0) return 1;
  // The two extra items are the title and the promotion row: with 3 quick-access servers there are
  // 5 items, the title at 0, servers at 1 to 3 and the promotion at 4.
  if (section == 1) return int(quickServers().size()) + 2;
  return int(serverList().size()) + 1;
}

bool ServerListVC::isHeader(const ui::IndexPath& path) const {
  return path.section > 0 && path.item == 0;
}

bool ServerListVC::isPromotionRow(const ui::IndexPath& path) const {
  return path.section == 1 && path.item == int(quickServers().size()) + 1;
}

std::shared_ptr<ui::CollectionViewCell> ServerListVC::cellForItemAt(ui::CollectionView& list,
                                                                    const ui::IndexPath& path) {
  if (isHeader(path)) {
    auto cell = list.dequeue<QuickAccessHeaderCollectionViewCell>("quickHeaderCell", path);
    if (auto label = cell ? cell->headerLabel.lock() : nullptr)
      label->setText(path.section == 1 ? "Quick Access" : "All Servers");
    return cell;
  }
  if (path.section == 0) {
    auto cell = list.dequeue<ServerViewCell>("standartCell", path);
    if (cell) {
      // This text must equal kBestLocation in ServerViewCell.cpp, because configureFreeServer
      // picks the icon and the plain title by comparing names.
      ServerListModel best(std::nullopt, "Best Location", std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt);
      cell->configureFreeServer(best);
    }
    return cell;
  }
  if (path.section == 1) {
    const auto& quick = quickServers();
    // A quick-access server without a premium flag counts as free and gets the standard cell.
    // Premium servers and the promotion row fall through to the quick-access cell below.
    if (!isPromotionRow(path) && path.item - 1 < int(quick.size())) {
      const auto& server = quick[path.item - 1];
      if (!server->_serverPremium.value_or(false)) {
        auto cell = list.dequeue<ServerViewCell>("standartCell", path);
        if (cell) cell->configureFreeServer(*server);
        return cell;
      }
    }
    auto cell = list.dequeue<QuickAccessCollectionViewCell>("quickAccessCell", path);
    if (cell) {
      // The row is stored first because configureCategory takes no argument that would tell it
      // which row it is filling.
      cell->cellRow = path.item;
      cell->configureCategory();
    }
    return cell;
  }
  auto cell = list.dequeue<ServerViewCell>("standartCell", path);
  const auto& servers = serverList();
  if (cell && path.item - 1 < int(servers.size()))
    cell->configureFastServer(*servers[path.item - 1]);
  return cell;
}

std::optional<ui::Size> ServerListVC::sizeForItemAt(ui::CollectionView& list,
                                                    const ui::IndexPath& path) {
  const auto frame = list.frame();
  if (isHeader(path)) return ui::Size{frame.width(), 30};
  const double h = frame.height();
  // Row height follows the list's height: for a list 600 high, the two small phones get 90, the
  // iPhoneXR category 60 and the others 75. Titles have already returned with a fixed 30.
  switch (deviceCategory()) {
    case DeviceCategory::iPhone4:
    case DeviceCategory::iPhone5:
      return ui::Size{frame.width(), h / 6 - 10};
    case DeviceCategory::iPhoneXR:
      return ui::Size{frame.width(), h / 10};
    default:
      return ui::Size{frame.width(), h * 0.125};
  }
}

std::optional<ui::EdgeInsets> ServerListVC::insetForSectionAt(ui::CollectionView&, int) {
  return ui::EdgeInsets{13, 0, 0, 0};
}

void ServerListVC::didSelectItemAt(ui::CollectionView&, const ui::IndexPath& path) {
  if (isHeader(path)) return;
  // The promotion row opens another app and leaves this screen up, unlike a server choice, which
  // dismisses it.
  if (isPromotionRow(path)) {
    openPromotedApp(siblingScheme(SiblingApp::fragvault),
                    siblingLink(SiblingApp::fragvault, "server-list"));
    return;
  }
  if (path.section == 0) return chooseBestLocation();
  if (path.section == 1) {
    const auto& quick = quickServers();
    if (path.item - 1 < int(quick.size())) chooseQuickAccessServer(quick[path.item - 1]);
    return;
  }
  const auto& servers = serverList();
  if (path.item - 1 < int(servers.size())) chooseListedServer(servers[path.item - 1]);
}

void ServerListVC::chooseQuickAccessServer(const std::shared_ptr<ServerListModel>& server) {
  VPNTime::saveStartTime();
  // A server without a country name is reported with an empty label.
  if (delegate) delegate->selectQuickAccessServer(server, server->_serverCountryName.value_or(""));
  dismiss(true);
}

void ServerListVC::chooseListedServer(const std::shared_ptr<ServerListModel>& server) {
  if (delegate) delegate->selectVpnServer(server);
  dismiss(true);
}

void ServerListVC::chooseBestLocation() {
  auto candidate = bestLocation(serverList());
  // With no candidate, for instance if nothing suitable is found, the screen closes without
  // reporting a choice.
  if (candidate && delegate) delegate->selectBestLocationServer(candidate);
  dismiss(true);
}

void ServerListVC::loadListNativeAd() {
  nativeAdLoader = std::make_shared<sdk::NativeAdLoader>(build::kNativeAdUnitIdentifier);
  // The delegate is set before loadAd so that the result has a receiver however soon it comes.
  nativeAdLoader->setNativeAdDelegate(std::static_pointer_cast<sdk::NativeAdDelegate>(
      std::static_pointer_cast<ServerListVC>(shared_from_this())));
  nativeAdLoader->loadAd(makeNativeAdView());
}

std::shared_ptr<sdk::NativeAdView> ServerListVC::makeNativeAdView() {
  auto objects = ui::Nib::loadNibNamed("NativeAdView", this);
  auto adView =
      objects.empty() ? nullptr : std::dynamic_pointer_cast<sdk::NativeAdView>(objects.front());
  // An empty nib or a first object of another type falls back to a bare ad view, so bindViews has
  // an object to work on. The tags below must match those of the views in the nib.
  if (!adView) adView = std::make_shared<sdk::NativeAdView>();
  adView->bindViews({.titleLabelTag = 1034,
                     .bodyLabelTag = 1033,
                     .callToActionButtonTag = 1031,
                     .iconImageViewTag = 1023,
                     .mediaContentViewTag = 1037,
                     .advertiserLabelTag = 1024});
  return adView;
}

void ServerListVC::didLoadNativeAd(const std::shared_ptr<sdk::NativeAdView>& adView,
                                   const std::shared_ptr<sdk::NativeAd>& ad) {
  // The previous ad is released through the loader before its pointer is replaced; afterwards
  // nothing here would refer to it.
  if (loadedNativeAd && nativeAdLoader) nativeAdLoader->destroy(loadedNativeAd);
  loadedNativeAd = ad;
  nativeAdContainerView->setTranslatesAutoresizingMaskIntoConstraints(false);
  if (!adView) return;
  nativeAdContainerView->addSubview(adView);
  adView->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The ad view must already be a subview, since constraints between two views need a common
  // ancestor. Equal size and centre make it fill the container.
  ui::LayoutConstraint::activate(
      {adView->widthAnchor().constraintEqualTo(nativeAdContainerView->widthAnchor()),
       adView->heightAnchor().constraintEqualTo(nativeAdContainerView->heightAnchor()),
       adView->centerXAnchor().constraintEqualTo(nativeAdContainerView->centerXAnchor()),
       adView->centerYAnchor().constraintEqualTo(nativeAdContainerView->centerYAnchor())});
}

}  // namespace velquor
