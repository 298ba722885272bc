#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Console.h"
#include "uikit/Geometry.h"
#include "uikit/Nib.h"

namespace ui {

// The cell kinds a list view knows by reuse identifier, and the cells it has put aside for reuse.
template <typename Cell>
class ReusableCellQueue {
 public:
  using Factory = std::function<std::shared_ptr<Cell>()>;

  void registerCell(const std::string& reuseIdentifier, Factory factory) {
    factories_[reuseIdentifier] = std::move(factory);
  }

  // The first top-level view of the interface file that is such a cell.
  void registerNib(const std::string& nibName, const std::string& reuseIdentifier) {
    registerCell(reuseIdentifier, [nibName]() -> std::shared_ptr<Cell> {
      for (auto& view : Nib::loadNibNamed(nibName, nullptr))
        if (auto cell = std::dynamic_pointer_cast<Cell>(view)) return cell;
      return nullptr;
    });
  }

  // A cell put aside earlier (prepared for reuse) or a new one; nullptr, logged, for an
  // identifier nothing is registered under.
  std::shared_ptr<Cell> dequeue(const std::string& reuseIdentifier) {
    auto& pool = pool_[reuseIdentifier];
    if (!pool.empty()) {
      auto cell = pool.back();
      pool.pop_back();
      cell->prepareForReuse();
      return cell;
    }
    auto factory = factories_.find(reuseIdentifier);
    std::shared_ptr<Cell> cell = factory == factories_.end() ? nullptr : factory->second();
    if (!cell) {
      foundation::NSLog("could not dequeue a cell with identifier " + reuseIdentifier +
                        ": no cell is registered for it");
      return nullptr;
    }
    cell->reuseIdentifier_ = reuseIdentifier;
    return cell;
  }

  void recycle(const std::shared_ptr<Cell>& cell) {
    cell->removeFromSuperview();
    cell->setSelected(false);
    pool_[cell->reuseIdentifier_].push_back(cell);
  }

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<Cell>>> pool_;
};

// The paths whose frames (by section) share some area with `shown`, in order.
inline std::vector<IndexPath> pathsMeeting(const std::vector<std::vector<Rect>>& frames,
                                           const Rect& shown) {
  std::vector<IndexPath> paths;
  for (int s = 0; s < static_cast<int>(frames.size()); ++s)
    for (int i = 0; i < static_cast<int>(frames[s].size()); ++i)
      if (frames[s][i].intersects(shown)) paths.push_back({s, i});
  return paths;
}

// Takes out of `cells` those whose paths are not in `visible` (sorted), for the list to put aside:
// a list recycles the cells scrolled away before it asks for those scrolled in, so they are
// reused rather than made.
template <typename Cell>
std::vector<std::shared_ptr<Cell>> takeCellsOutside(
    std::map<IndexPath, std::shared_ptr<Cell>>& cells, const std::vector<IndexPath>& visible) {
  std::vector<std::shared_ptr<Cell>> gone;
  for (auto it = cells.begin(); it != cells.end();) {
    if (std::binary_search(visible.begin(), visible.end(), it->first)) {
      ++it;
    } else {
      gone.push_back(std::move(it->second));
      it = cells.erase(it);
    }
  }
  return gone;
}

}  // namespace ui
