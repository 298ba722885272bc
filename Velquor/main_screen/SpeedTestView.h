#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ServerListCell.h"
#include "components/StyledViews.h"
#include "core/DnsServer.h"
#include "core/DnsServerModel.h"
#include "core/LatencyQuery.h"
#include "foundation/WeakFactory.h"
#include "uikit/AnimationView.h"
#include "uikit/Button.h"
#include "uikit/CollectionView.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/View.h"

namespace velquor {

// What the speed-test tab asks of the main screen.
class SpeedTestViewDelegate {
 public:
  virtual ~SpeedTestViewDelegate() = default;
  virtual void menuButtonPressed() = 0;
  virtual void addCustomDnsOrShare() = 0;
  virtual void requestSpeedTest() = 0;
  virtual void selectDnsServer(const std::string& name) = 0;
  virtual void mainViewButtonImagePressed() = 0;
};

// The speed-test tab: it times every listed resolver with one DNS query each, ranks them and
// shows the results; the main screen places its content view over the DNS page.
class SpeedTestView : public ui::View, public ServerListCellDelegate {
 public:
  explicit SpeedTestView(ui::Rect frame = {});
  ~SpeedTestView() override;

  // Result rows use milliseconds; these are the colour bands' lower edges.
  static constexpr std::int64_t kOrangeFromMs = 100;
  static constexpr std::int64_t kRedFromMs = 149;

  std::shared_ptr<ui::View> contentView;
  std::weak_ptr<ui::Button> menuButton;
  std::weak_ptr<ui::Button> addCustomDNSButton;
  std::weak_ptr<ui::Button> startButton;
  std::weak_ptr<CustomButton> restartButton;
  std::weak_ptr<ui::CollectionView> dnsListCollectionView;
  std::weak_ptr<ui::Label> stateLabel;
  std::weak_ptr<ui::ImageView> carImageView;
  std::weak_ptr<ui::AnimationView> animationView;

  // The latency test. `host` is the query in flight (dropping it cancels it).
  LatencyQueryHandle host;
  std::int64_t selectedIndex = 0;
  std::vector<std::optional<double>> latencyTimeArray;  // seconds
  DnsServerModel dnsServerModel;
  std::vector<DnsServer>& dnsServersArray();
  std::vector<std::string>& dnsServersNameArray();
  std::vector<DnsServer> sortedServerArray;
  // Weak: the main screen owns this view.
  std::weak_ptr<SpeedTestViewDelegate> delegate;
  bool isFirstSearch = true;
  std::function<void(bool)> searchDNSCompletionHandler;

  void setupSpeedTestView();
  void removeDnsServer(const std::string& name);
  void showSearchResults();
  void sortAndReloadResults();
  void measureNextServer();
  void startSpeedTest();
  void playEndAnimation();

  void menuButtonPressed();
  void addCustomDNSButtonPressed();
  void startButtonPressed();
  void restartButtonPressed();

  void serverListCellSelected(ServerListCell& cell) override;

 private:
  class ResultList;
  void resolveLatency(const std::string& hostName);
  void resolutionFinished(const net::DnsQuery::Result& result);
  void finishResolution();
  // Records a failed entry: no latency.
  void recordFailure();
  std::shared_ptr<ui::CollectionViewCell> resultRow(ui::CollectionView& list, int row);

  std::optional<std::vector<DnsServer>> dnsServersArray_;
  std::optional<std::vector<std::string>> dnsServersNameArray_;
  // The result list's data source and layout delegate, which forwards to this view.
  std::shared_ptr<ResultList> resultList_;

  foundation::WeakFactory<SpeedTestView> weak_{this};
};

}  // namespace velquor
