#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "CustomDNSCell.h"
#include "components/StyledViews.h"
#include "core/DnsServer.h"
#include "uikit/Button.h"
#include "uikit/CollectionView.h"
#include "uikit/Label.h"
#include "uikit/View.h"

namespace velquor {

// What the advanced tab hands to the main screen.
class AdvancedViewDelegate {
 public:
  virtual ~AdvancedViewDelegate() = default;
  virtual void menuButtonPressed() = 0;
  virtual void shareButtonPressed() = 0;
  virtual void showAddCustomDnsPopup() = 0;
  virtual void showUpdateCustomDnsPopup(const DnsServer& entry) = 0;
  virtual void confirmDeleteCustomDns(const DnsServer& entry) = 0;
};

// The advanced tab: whether the device-wide DNS configuration is on and which resolver it names,
// and the user's own entries as cards with edit and delete.
class AdvancedView : public ui::View,
                     public ui::CollectionViewDataSource,
                     public ui::CollectionViewDelegate,
                     public CustomDNSCellDelegate {
 public:
  explicit AdvancedView(ui::Rect frame = {});

  std::shared_ptr<ui::View> contentView;
  std::weak_ptr<ui::Button> menuButton;
  std::weak_ptr<ui::Button> shareButton;
  std::weak_ptr<CustomView> statusView;
  std::weak_ptr<ui::Label> statusLabel;
  std::weak_ptr<CustomView> providerView;
  std::weak_ptr<ui::Label> providerLabel;
  std::weak_ptr<CustomView> addCustomDnsButtonView;
  std::weak_ptr<ui::Button> addCustomDnsButton;
  std::weak_ptr<ui::CollectionView> customDNSCollectionView;
  std::vector<DnsServer> customDnsArray;
  std::weak_ptr<AdvancedViewDelegate> delegate;

  void refreshConnectionStatus();
  void reloadCustomDnsList();
  void deleteCustomDns(const DnsServer& entry);

  // Actions.
  void menuButtonPressed();
  void shareButtonPressed();
  void addCustomDnsButtonViewPressed();

  // The list of own entries.
  int numberOfItemsInSection(ui::CollectionView& view, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& view,
                                                        const ui::IndexPath& indexPath) override;
  std::optional<ui::Size> sizeForItemAt(ui::CollectionView& view,
                                        const ui::IndexPath& indexPath) override;
  std::optional<double> minimumLineSpacingForSectionAt(ui::CollectionView& view,
                                                       int section) override;
  void editCustomDnsCell(CustomDNSCell& cell) override;
  void removeCustomDnsCell(CustomDNSCell& cell) override;

 private:
  void setupAdvancedView();

  bool customDnsListLoaded_ = false;
  // The entry the cell shows now, when the list still maps it to one.
  std::optional<DnsServer> entryFor(CustomDNSCell& cell);
};

}  // namespace velquor
