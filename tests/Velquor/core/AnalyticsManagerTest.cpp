/*
 * Logs four events through the shared AnalyticsManager and checks the places each must reach: a
 * console line, the Analytics recorder and the AppEvents recorder. The events also go to a log
 * file, whose first line is compared as JSON. All events are sent before anything is checked, so
 * position i in each record belongs to case i.
 */
#include "core/AnalyticsManager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "sdk/Analytics.h"
#include "testing/TestDevice.h"

using foundation::PlistValue;
using velquor::AnalyticsManager;

namespace {

TEST(AnalyticsManagerTest, EchoesEachEventAndSendsItToBothServices) {
  vtest::TestDevice device;
  vtest::CapturedConsole console;
  struct Case {
    std::string name;
    std::optional<PlistValue::Dictionary> parameters;
    std::string line;
  };
  // The expected texts print parameters as Swift prints an optional dictionary: an empty one is
  // Optional([:]), an absent one is nil, and quotes inside a value are escaped.
  const Case cases[] = {
      {"vpn_tab_view", PlistValue::Dictionary{{"from", "bottom_bar"}},
       "[Morvesta VPN]: Sended Analytics Event: vpn_tab_view : Parameter: "
       "Optional([\"from\": \"bottom_bar\"])"},
      {"vpn_connection_process_start", PlistValue::Dictionary{},
       "[Morvesta VPN]: Sended Analytics Event: vpn_connection_process_start : Parameter: "
       "Optional([:])"},
      {"vpn_connect", PlistValue::Dictionary{{"location", "Optional(\"Germany\")"}},
       "[Morvesta VPN]: Sended Analytics Event: vpn_connect : Parameter: "
       "Optional([\"location\": \"Optional(\\\"Germany\\\")\"])"},
      {"no_parameters", std::nullopt,
       "[Morvesta VPN]: Sended Analytics Event: no_parameters : Parameter: nil"},
  };
  for (const auto& c : cases) AnalyticsManager::shared().logEvent(c.name, c.parameters);

  // A wrong count stops the test here, because the loop below indexes all three records by case
  // number.
  ASSERT_EQ(console.console().size(), std::size(cases));
  const auto& analytics = sdk::Analytics::shared().recorder().events();
  const auto& appEvents = sdk::AppEvents::shared().recorder().events();
  ASSERT_EQ(analytics.size(), std::size(cases));
  ASSERT_EQ(appEvents.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(console.console()[i], cases[i].line);
    EXPECT_EQ(analytics[i].name, cases[i].name);
    EXPECT_EQ(analytics[i].parameters, cases[i].parameters);
    EXPECT_EQ(appEvents[i].parameters, cases[i].parameters);  // nullopt: the name-only call
  }

  std::ifstream log(sdk::EventRecorder::logPath());
  std::string first;
  std::getline(log, first);
  // The first line is the first event's analytics record, so that service is recorded ahead of
  // AppEvents.
  EXPECT_EQ(first,
            R"({"name":"vpn_tab_view","parameters":{"from":"bottom_bar"},"service":"analytics"})");
}

}  // namespace
