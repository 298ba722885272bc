#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/WeakFactory.h"

namespace sdk {

// Which links the link SDKs take as theirs; the device's owner (the program's options, a test)
// sets it.
struct LinkConfiguration {
  // The app-events service handles links of this scheme.
  std::string appEventsScheme = "velquor-events";
  // Custom-scheme links of this scheme may carry a dynamic link (in their "link" parameter).
  std::string dynamicLinkScheme = "velquor";
  // Universal links on this host are dynamic links.
  std::string dynamicLinkDomain = "127.0.0.1";
};

// A deep link that a dynamic link led to.
struct DynamicLink {
  enum class MatchType { none, weak, defaultMatch, unique };
  std::optional<std::string> url;
  MatchType matchType = MatchType::unique;
};

// The deep-link SDK. Which links are its own is the link configuration: custom-scheme links
// of its scheme and universal links on its domain, each carrying the deep link as its "link"
// parameter (a web address). Every question is recorded, in order, for tests and the shell.
class DynamicLinks {
 public:
  static constexpr const char* errorDomain = "sdk.dynamic-links";
  enum ErrorCode : long { noDeepLink = 1 };
  using Completion =
      std::function<void(std::optional<DynamicLink> link, foundation::OptionalError error)>;

  static DynamicLinks& shared();
  // Kept by the device for as long as it runs, across launches of the app.
  static LinkConfiguration& configuration();
  DynamicLinks();
  ~DynamicLinks();

  // The dynamic link a custom-scheme link carries; nullopt when it carries none.
  std::optional<DynamicLink> dynamicLinkFromCustomSchemeURL(const std::string& url);
  // Answers whether the universal link is the SDK's; only then the completion runs, later on
  // the main run loop, with the deep link or an error.
  bool handleUniversalLink(const std::string& url, Completion completion);

  const std::vector<std::string>& customSchemeURLs() const { return customSchemeURLs_; }
  const std::vector<std::string>& universalLinks() const { return universalLinks_; }

 private:
  std::vector<std::string> customSchemeURLs_;
  std::vector<std::string> universalLinks_;
  // Answers pending when the app's process ends are dropped with it.
  foundation::WeakFactory<DynamicLinks> weak_{this};
};

}  // namespace sdk
