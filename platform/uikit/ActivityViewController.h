#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/WeakFactory.h"
#include "uikit/Image.h"
#include "uikit/ViewController.h"

namespace ui {

// One thing handed to the share sheet.
struct ActivityItem {
  enum class Kind { text, url, image };
  Kind kind = Kind::text;
  std::string value;  // the text, the link, or the image's name

  static ActivityItem text(std::string t) { return {Kind::text, std::move(t)}; }
  static ActivityItem url(std::string u) { return {Kind::url, std::move(u)}; }
  static ActivityItem image(const Image& i) { return {Kind::image, i.name}; }
  bool operator==(const ActivityItem&) const = default;
};

// The share sheet, holding its items. Headless it offers one "Cancel" button, which closes it
// and reports that nothing was shared.
class ActivityViewController : public ViewController {
 public:
  using Completion = std::function<void(std::optional<std::string> activityType, bool completed)>;

  explicit ActivityViewController(std::vector<ActivityItem> items);

  const std::vector<ActivityItem>& activityItems() const { return items_; }
  Completion completionWithItemsHandler;

  // A user's choice of a sharing service: the sheet closes and reports it as done.
  void complete(const std::string& activityType);
  void cancel();

  void loadView() override;
  // Swiped away, nothing was shared.
  void sheetSwipedDown() override { cancel(); }

 private:
  void finish(std::optional<std::string> activityType, bool completed);
  std::vector<ActivityItem> items_;

  foundation::WeakFactory<ActivityViewController> weak_{this};
};

}  // namespace ui
