#pragma once

#include <memory>
#include <optional>

#include "core/ServerListModel.h"
#include "core/VPNServerListViewModelDelegate.h"
#include "screens/ServerListViewControllerDelegate.h"
#include "sdk/NativeAdLoader.h"
#include "uikit/CollectionView.h"
#include "uikit/ViewController.h"

namespace velquor {

// The full-screen list of VPN servers: Best Location, the quick-access servers with a promotion
// row, and every server. It reports the choice to its delegate and closes itself. While the list
// has not arrived it takes the list view model's delegate role and shows a spinner; it gives the
// role back (with the news, when the list came) so the main screen still picks its best location.
class ServerListVC : public ui::ViewController,
                     public ui::CollectionViewDataSource,
                     public ui::CollectionViewDelegate,
                     public VPNServerListViewModelDelegate,
                     public sdk::NativeAdDelegate {
 public:
  // Makes the screen from the storyboard, full screen, with the delegate, and presents it
  // animated from `opener`; nullptr when the scene is missing.
  static std::shared_ptr<ServerListVC> presentFrom(
      ui::ViewController& opener, std::shared_ptr<ServerListViewControllerDelegate> delegate);

  std::weak_ptr<ui::CollectionView> collectionview;
  std::shared_ptr<ServerListViewControllerDelegate> delegate;
  std::shared_ptr<sdk::NativeAdLoader> nativeAdLoader;
  std::shared_ptr<sdk::NativeAd> loadedNativeAd;
  const std::shared_ptr<ui::View> nativeAdContainerView = std::make_shared<ui::View>();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void backHomeClicked();

  void serverListDidLoad() override;

  int numberOfSections(ui::CollectionView& view) override { return 3; }
  int numberOfItemsInSection(ui::CollectionView& view, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& view,
                                                        const ui::IndexPath& path) override;
  std::optional<ui::Size> sizeForItemAt(ui::CollectionView& view,
                                        const ui::IndexPath& path) override;
  std::optional<ui::EdgeInsets> insetForSectionAt(ui::CollectionView& view, int section) override;
  std::optional<double> minimumInteritemSpacingForSectionAt(ui::CollectionView& view,
                                                            int section) override {
    return 0;
  }
  void didSelectItemAt(ui::CollectionView& view, const ui::IndexPath& path) override;

  void chooseQuickAccessServer(const std::shared_ptr<ServerListModel>& server);
  void chooseListedServer(const std::shared_ptr<ServerListModel>& server);
  void chooseBestLocation();

  void loadListNativeAd();
  std::shared_ptr<sdk::NativeAdView> makeNativeAdView();
  void didLoadNativeAd(const std::shared_ptr<sdk::NativeAdView>& view,
                       const std::shared_ptr<sdk::NativeAd>& ad) override;
  void didFailToLoadNativeAd(const std::string& adUnitIdentifier,
                             const foundation::Error& error) override {}

 private:
  // Returns the list view model's delegate role to whom this screen took it from, if it still
  // holds it.
  void handBackListDelegate();

  std::weak_ptr<VPNServerListViewModelDelegate> displacedListDelegate_;
  void registerListCells(ui::CollectionView& view);
  bool isHeader(const ui::IndexPath& path) const;
  bool isPromotionRow(const ui::IndexPath& path) const;
};

}  // namespace velquor
