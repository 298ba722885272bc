/*
 * Builds the scheme and link texts for the sibling apps and opens one of them, trying the scheme
 * first and the web page second, with urlFromText() as the filter before either reaches the
 * system.
 */
#include "PromotedApps.h"

#include <algorithm>

#include "foundation/Console.h"
#include "uikit/Application.h"
#include "velquor/BuildSettings.h"

namespace velquor {

std::string siblingScheme(SiblingApp app) {
  switch (app) {
    case SiblingApp::fragvault:
      return std::string(build::kFragvaultUrlScheme) + "://";
    case SiblingApp::linkhaven:
      return std::string(build::kLinkhavenUrlScheme) + "://";
    case SiblingApp::wardmere:
      return std::string(build::kWardmereUrlScheme) + "://";
  }
  // Reached just for a value outside the enum; urlFromText() turns the empty text away.
  return {};
}

std::string siblingLink(SiblingApp app, const std::string& screen) {
  const char* page = app == SiblingApp::fragvault   ? build::kFragvaultLink
                     : app == SiblingApp::linkhaven ? build::kLinkhavenLink
                                                    : build::kWardmereLink;
  return std::string(page) + "/" + screen;
}

std::optional<std::string> urlFromText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const bool bad = std::any_of(text.begin(), text.end(), [](unsigned char c) {
    return c <= ' ' || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\';
  });
  if (bad) return std::nullopt;
  return text;
}

bool canOpenLogged(const std::string& url) {
  const bool can = ui::Application::shared().canOpenURL(url);
  foundation::print("Can open \"" + url + "\": " + (can ? "true" : "false"));
  return can;
}

void openPromotedApp(const std::string& scheme, const std::string& link) {
  auto schemeUrl = urlFromText(scheme);
  // An unusable scheme ends the call here, without trying the link.
  if (!schemeUrl) return;
  if (canOpenLogged(*schemeUrl)) {
    ui::Application::shared().openURL(*schemeUrl);
    return;
  }
  if (auto linkUrl = urlFromText(link)) ui::Application::shared().openURL(*linkUrl);
}

}  // namespace velquor
