// The link SDKs and the tracking prompt: what they take as theirs, and what they answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sdk/Analytics.h"
#include "sdk/DynamicLinks.h"
#include "sdk/LinkComponents.h"
#include "sdk/TrackingManager.h"
#include "testing/TestDevice.h"
#include "uikit/Application.h"

namespace {

// Parsing never fails as a whole: a part that can't be read comes back empty, and the other parts
// stand on their own.
TEST(LinkComponentsTest, AnyTextParsesIntoWhatItHas) {
  struct Case {
    std::string url;
    std::string scheme, host, query;
  };
  for (const auto& c : {
           // Scheme and host are lowercased, and the user, port and fragment are left out of the
           // parts compared here. Without "//" there is no host, though the query is still read.
           // An unclosed "[" loses the host but keeps the scheme. A scheme that starts with a
           // digit, is empty or contains a space counts as none.
           Case{"HTTPS://User@Example.INVALID:8443/p?a=1#f", "https", "example.invalid", "a=1"},
           Case{"velquor://open?link=x", "velquor", "open", "link=x"},
           Case{"velquor:open?x", "velquor", "", "x"},
           Case{"https://[::1]:443/", "https", "[::1]", ""},
           Case{"https://[::1/", "https", "", ""},
           Case{"1abc://x", "", "", ""},
           Case{"://x", "", "", ""},
           Case{"no scheme at all", "", "", ""},
           Case{"a b://x", "", "", ""},
           Case{"", "", "", ""},
       }) {
    const auto parts = sdk::LinkComponents::parse(c.url);
    EXPECT_EQ(parts.scheme, c.scheme) << c.url;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.query, c.query) << c.url;
  }
  // Values are split at "&" and then percent-decoded, so %3A%2F%2F becomes "://". A key without
  // "=" gives an empty string, which callers can tell from the nullopt of an absent key.
  const auto parts = sdk::LinkComponents::parse("x://h?a=1&link=https%3A%2F%2Fa%2Fb&bad=%4&e");
  EXPECT_EQ(parts.queryValue("link"), std::optional<std::string>("https://a/b"));
  EXPECT_EQ(parts.queryValue("a"), std::optional<std::string>("1"));
  EXPECT_EQ(parts.queryValue("e"), std::optional<std::string>(""));
  EXPECT_FALSE(parts.queryValue("bad"));  // broken encoding
  EXPECT_FALSE(parts.queryValue("missing"));
}

TEST(DynamicLinksTest, CustomSchemeLinksCarryADeepLinkOnlyInTheDevicesScheme) {
  vtest::TestDevice device;
  auto& links = sdk::DynamicLinks::shared();
  struct Case {
    const char* url;
    std::optional<std::string> deepLink;
  };
  for (const auto& c :
       {Case{"velquor://open?link=https%3A%2F%2F127.0.0.1%2Fa", "https://127.0.0.1/a"},
        Case{"velquor://open?link=ftp%3A%2F%2Fx", std::nullopt},
        Case{"velquor://open", std::nullopt},
        Case{"other://open?link=https%3A%2F%2F127.0.0.1%2Fa", std::nullopt}}) {
    auto link = links.dynamicLinkFromCustomSchemeURL(c.url);
    // Folds two outcomes into one: no link at all, and a link object without a deep link, both
    // compare as nullopt.
    EXPECT_EQ(link ? link->url : std::nullopt, c.deepLink) << c.url;
  }
  // The scheme is read from the configuration at each call, so the change applies to the same
  // shared object straight away.
  sdk::DynamicLinks::configuration().dynamicLinkScheme = "other";
  EXPECT_TRUE(links.dynamicLinkFromCustomSchemeURL("other://open?link=https://127.0.0.1/a"));
  // Four URLs from the table and one after the scheme change: refused URLs are recorded too.
  EXPECT_EQ(links.customSchemeURLs().size(), 5u);
}

TEST(DynamicLinksTest, UniversalLinksOnTheDomainAreAnsweredLaterWithTheirDeepLinkOrAnError) {
  vtest::TestDevice device;
  auto& links = sdk::DynamicLinks::shared();
  std::optional<sdk::DynamicLink> received;
  foundation::OptionalError error;
  int answers = 0;
  // Captures the locals by reference, so the answers have to be delivered while this test is still
  // running.
  auto completion = [&](std::optional<sdk::DynamicLink> link, foundation::OptionalError e) {
    received = link;
    error = e;
    ++answers;
  };
  EXPECT_TRUE(
      links.handleUniversalLink("https://127.0.0.1/x?link=https://127.0.0.1/deal", completion));
  EXPECT_EQ(answers, 0);  // never inside the call
  // Runs the work that is already due without moving the clock forward.
  device.advance(0);
  ASSERT_EQ(answers, 1);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->url, std::optional<std::string>("https://127.0.0.1/deal"));

  // The return value says only that the domain is ours. With no link parameter the call is still
  // accepted, and the failure arrives through the completion.
  EXPECT_TRUE(links.handleUniversalLink("https://127.0.0.1/plain", completion));
  device.advance(0);
  EXPECT_EQ(answers, 2);
  EXPECT_FALSE(received);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, sdk::DynamicLinks::errorDomain);

  // Another host, another scheme, no host and no text at all: each is refused by the return value
  // alone, and the completion is not queued. The advance that follows would expose a late answer.
  for (const char* notOurs : {"https://elsewhere.invalid/x?link=https://127.0.0.1/",
                              "velquor://127.0.0.1/x", "https://", ""})
    EXPECT_FALSE(links.handleUniversalLink(notOurs, completion)) << notOurs;
  device.advance(0);
  EXPECT_EQ(answers, 2);

  // An answer due when the app's process ends is dropped with it.
  links.handleUniversalLink("https://127.0.0.1/x?link=https://127.0.0.1/", completion);
  device.terminateApp();
  device.advance(0);
  EXPECT_EQ(answers, 2);
}

TEST(AppEventsTest, RecordsTheLaunchAndAnswersForLinksOfItsScheme) {
  vtest::TestDevice device;
  auto& events = sdk::AppEvents::shared();
  auto& application = ui::Application::shared();
  events.applicationDidFinishLaunching(application, foundation::PlistValue::Dictionary{{"k", 1}});
  EXPECT_EQ(events.launchCount(), 1);
  EXPECT_TRUE(events.launchOptions());

  // The scheme matches despite its capitals, so the comparison ignores case.
  EXPECT_TRUE(events.openURL(application, "Velquor-Events://login", "com.example", std::nullopt));
  EXPECT_FALSE(events.openURL(application, "velquor://login", std::nullopt, std::nullopt));
  EXPECT_FALSE(events.openURL(application, "", std::nullopt, std::nullopt));
  // All three calls are recorded, including the two that were refused.
  ASSERT_EQ(events.openedLinks().size(), 3u);
  EXPECT_EQ(events.openedLinks()[0].sourceApplication, std::optional<std::string>("com.example"));
  EXPECT_TRUE(events.openedLinks()[0].handled);
}

TEST(TrackingManagerTest, PromptsOnceWithTheDevicesAnswerAndRemembersIt) {
  vtest::TestDevice device;
  sdk::TrackingManager::configuration().answer = sdk::TrackingPermission::deny;
  std::vector<sdk::TrackingAuthorizationStatus> answers;
  auto record = [&](sdk::TrackingAuthorizationStatus s) { answers.push_back(s); };
  EXPECT_EQ(sdk::TrackingManager::trackingAuthorizationStatus(),
            sdk::TrackingAuthorizationStatus::notDetermined);
  // The answer comes through the run loop and not inside the call, so the list is still empty on
  // the next line.
  sdk::TrackingManager::requestTrackingAuthorization(record);
  EXPECT_TRUE(answers.empty());
  device.advance(0);
  sdk::TrackingManager::configuration().answer =
      sdk::TrackingPermission::allow;  // too late: already answered
  device.terminateApp();
  // A request in a new process gets the stored denial, although the configuration now says allow.
  sdk::TrackingManager::requestTrackingAuthorization(record);
  device.advance(0);
  EXPECT_EQ(answers, (std::vector{sdk::TrackingAuthorizationStatus::denied,
                                  sdk::TrackingAuthorizationStatus::denied}));
  EXPECT_EQ(sdk::TrackingManager::record().prompts, 1);
  // Two requests were made, but the counter started again with the new process, while the prompt
  // record survived it.
  EXPECT_EQ(sdk::TrackingManager::requestCount(), 1);  // counted per process
}

TEST(TrackingManagerTest, BeforeSystem14ThereIsNoPromptAndNoAnswer) {
  vtest::TestDevice device;
  device.settings().systemVersion = "13.4";
  bool answered = false;
  // On such a system the completion is not called at all, so code that waits for it before going
  // on would stay stuck.
  sdk::TrackingManager::requestTrackingAuthorization([&](auto) { answered = true; });
  device.advance(1);
  EXPECT_FALSE(answered);
  EXPECT_EQ(sdk::TrackingManager::record().prompts, 0);
}

}  // namespace
