/*
 * Decides whether a link belongs to the deep-link service and takes the deep link out of its
 * "link" parameter. Both entry points note the link before judging it, so refused links are
 * recorded too; a custom-scheme link is answered at once, a universal link through the main run
 * loop.
 */
#include "sdk/DynamicLinks.h"

#include <cctype>

#include "device/Device.h"
#include "foundation/AppProcess.h"
#include "foundation/RunLoop.h"
#include "sdk/LinkComponents.h"

namespace sdk {

namespace {

std::string lowered(std::string text) {
  // `std::tolower` is undefined for most negative values, so the byte goes through unsigned char
  // first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The deep link in a link's "link" parameter, when it is a web address.
std::optional<std::string> deepLinkIn(const LinkComponents& parts) {
  auto link = parts.queryValue("link");
  if (!link || !LinkComponents::parse(*link).isWeb()) return std::nullopt;
  return link;
}

}  // namespace

DynamicLinks& DynamicLinks::shared() {
  return foundation::processShared<DynamicLinks>();
}

LinkConfiguration& DynamicLinks::configuration() {
  return device::Device::current().shared<LinkConfiguration>();
}

DynamicLinks::DynamicLinks() {}

DynamicLinks::~DynamicLinks() = default;

std::optional<DynamicLink> DynamicLinks::dynamicLinkFromCustomSchemeURL(const std::string& url) {
  customSchemeURLs_.push_back(url);
  const auto& settings = configuration();
  const auto parts = LinkComponents::parse(url);
  // The empty check keeps a link without a scheme from matching an empty configured one.
  if (parts.scheme.empty() || parts.scheme != lowered(settings.dynamicLinkScheme))
    return std::nullopt;
  auto deepLink = deepLinkIn(parts);
  if (!deepLink) return std::nullopt;
  return DynamicLink{deepLink, DynamicLink::MatchType::unique};
}

bool DynamicLinks::handleUniversalLink(const std::string& url, Completion completion) {
  universalLinks_.push_back(url);
  const auto& settings = configuration();
  const auto parts = LinkComponents::parse(url);
  if (!parts.isWeb() || parts.host.empty() || parts.host != lowered(settings.dynamicLinkDomain))
    return false;
  std::optional<DynamicLink> link;
  foundation::OptionalError error;
  if (auto deepLink = deepLinkIn(parts))
    link = DynamicLink{deepLink, DynamicLink::MatchType::unique};
  else
    error = foundation::Error{errorDomain, noDeepLink, "The link carries no deep link."};
  // Exactly one of `link` and `error` is set by now. A missing deep link still counts as handled:
  // the call returns true and the completion gets the error.
  std::weak_ptr<DynamicLinks*> handle = weak_.weak();
  foundation::RunLoop::main().async([handle, link, error, completion = std::move(completion)] {
    if (handle.lock() && completion) completion(link, error);
  });
  return true;
}

}  // namespace sdk
