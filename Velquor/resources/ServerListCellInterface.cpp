// The interface file "ServerListCell": one row of the speed test's results.
#include "main_screen/ServerListCell.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "uikit/Nib.h"

namespace velquor::resources {

// The builder ignores the responder it is given: the outlets belong to the cell, which is returned
// as the single top-level object.
void registerServerListCellInterface() {
  ui::Nib::registerNib("ServerListCell", [](ui::Responder*) -> ui::Nib::Objects {
    // The back view below is inset by 12 points at the sides and 4 at top and bottom, hence 351 by
    // 69, which leaves 8 points between the cards of adjoining rows.
    auto cell = std::make_shared<ServerListCell>(ui::Rect{0, 0, 375, 77});
    auto back = ui::makeOutlet<CustomView>("backView");
    back->setFrame({12, 4, 351, 69});
    back->setBackgroundColor(ui::Color::white());
    back->setCornerRadius(10);
    cell->contentView()->addSubview(back);
    // Also adds the label to the back view, so the calls below only need to keep the result for
    // the outlets.
    auto label = [&](const char* name, ui::Rect frame, double size) {
      auto l = ui::makeOutlet<ui::Label>(name);
      l->setFrame(frame);
      l->setFont(ui::Font::named("quicksand-bold", size));
      back->addSubview(l);
      return l;
    };
    auto name = label("serverNameLabel", {14, 6, 200, 22}, 15);
    auto ping = label("pingLabel", {14, 28, 220, 18}, 13);
    auto first = label("dnsFirstEndPointLabel", {14, 46, 110, 18}, 12);
    auto last = label("dnsLastEndPointLabel", {130, 46, 110, 18}, 12);
    // A label in spite of its outlet name. Its right-aligned text ends at x 340, 11 points inside
    // the back view.
    auto status = label("activateButton", {250, 24, 90, 22}, 13);
    status->setText(ServerListCell::kStatusText);
    status->setTextColor(ServerListCell::statusColor());
    status->textAlignment = ui::TextAlignment::right;
    cell->backView = back;
    cell->serverNameLabel = name;
    cell->pingLabel = ping;
    cell->dnsFirstEndPointLabel = first;
    cell->dnsLastEndPointLabel = last;
    cell->activateButton = status;
    return {cell};
  });
}

}  // namespace velquor::resources
