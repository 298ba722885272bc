/*
 * Drives the server list view model from an HTTP reply to graded ping levels and checks the shared
 * lists, the delegate and the console along the way. Each parse test builds a reply, hands it to a
 * fresh view model and reads the outcome through the free functions serverList, quickServers and
 * serverPingLevels. The level tests go on by recording one result per server until the chain ends.
 * Others cover the printed form of JSON, with its masked key, and replay the fuzz corpus.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ServerListTestSupport.h"
#include "core/JSONDescription.h"
#include "fuzz/CorpusReplay.h"
#include "fuzz/ServerListCheck.h"
#include "testing/TestDevice.h"

using namespace serverlist;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using velquor::quickServers;
using velquor::serverList;
using velquor::serverPingLevels;

namespace {

const std::string kConfig = "client\ndev tun\nremote 127.0.0.1 1194\n";

// Builds one valid list entry. The configuration ends with a comment line naming the country, so a
// decrypted text shows which entry it came from. A null isFree leaves the key out altogether,
// which is different from sending a value.
nlohmann::json server(const std::string& country, nlohmann::json isFree = nullptr) {
  nlohmann::json entry = {{"country", country},
                          {"flag_url_big", "https://flags.invalid/" + country + ".png"},
                          {"conf", encrypt(kConfig + "# " + country + "\n")},
                          {"ip", "127.0.0.1"}};
  if (!isFree.is_null()) entry["is_free"] = isFree;
  return entry;
}

// Holds everything a test inspects after the reply was handled. The console capture starts with
// this object, so it must exist before the handler runs, as it does in parse.
struct Parsed {
  std::shared_ptr<QuietViewModel> viewModel = std::make_shared<QuietViewModel>();
  std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
  vtest::CapturedConsole console;
};

// Feeds a reply to a fresh view model, as the HTTP completion does.
std::unique_ptr<Parsed> parse(const net::HttpResponse& response) {
  auto parsed = std::make_unique<Parsed>();
  parsed->viewModel->delegate = parsed->delegate;
  parsed->viewModel->handleServerListResponse(response);
  return parsed;
}
std::unique_ptr<Parsed> parse(const nlohmann::json& document, long status = 200) {
  return parse(reply(document.dump(), status));
}

TEST(ServerListParseTest, NamesQuickServersAndFlags) {
  struct Case {
    const char* what;
    std::vector<std::string> countries;
    std::vector<std::string> names;
    std::vector<std::string> quick;
  };
  // A name is compared with the earlier ones in order and takes a suffix at each match. The third
  // "Germany" meets "Germany" and becomes "Germany - 1", then meets that one and becomes "Germany
  // - 1 - 1". "A" after "A - 1" matches nothing and stays. In the last case the second "USA" is
  // renamed to "USA - 1" and so is not a quick server.
  const std::vector<Case> cases = {
      {"empty", {}, {}, {}},
      {"Germany three times",
       {"Germany", "Germany", "Germany"},
       {"Germany", "Germany - 1", "Germany - 1 - 1"},
       {}},
      {"a suffixed name first", {"A - 1", "A"}, {"A - 1", "A"}, {}},
      {"a name that meets its suffixed form later",
       {"A", "A - 1", "A"},
       {"A", "A - 1", "A - 1 - 1"},
       {}},
      {"quick servers",
       {"USA", "Japan", "USA 2", "USA"},
       {"USA", "Japan", "USA 2", "USA - 1"},
       {"USA", "USA 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vtest::TestDevice device;
    // An explicit array is needed, since a default JSON value is null and the empty case must send
    // [].
    nlohmann::json document = nlohmann::json::array();
    for (const auto& country : c.countries) document.push_back(server(country));
    auto parsed = parse(document);
    EXPECT_THAT(names(serverList()), ElementsAreArray(c.names));
    EXPECT_THAT(names(quickServers()), ElementsAreArray(c.quick));
    EXPECT_EQ(parsed->viewModel->quickServerCount, static_cast<int>(c.quick.size()));
    // The delegate is told once even when the list is empty.
    EXPECT_EQ(parsed->delegate->calls, 1);
    // Announced after decryption and after the first ping started.
    EXPECT_EQ(parsed->delegate->configsAtCall.size(), c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(parsed->delegate->configsAtCall[i], kConfig + "# " + c.countries[i] + "\n");
    // Only the first server's ping is started, because the next one waits for a recorded result.
    EXPECT_EQ(parsed->viewModel->pingsStarted, c.names.empty() ? 0 : 1);
    // An empty list ends the chain at once without levels.
    EXPECT_TRUE(serverPingLevels().empty());
    for (const auto& record : serverList()) {
      EXPECT_EQ(record->_serverImage, "is_free");
      EXPECT_EQ(record->_serverVIPConflict, false);
      // The field must be set, yet stay empty until levels are given; the assertion guards the
      // dereference below.
      ASSERT_TRUE(record->_serverPingView);
      EXPECT_TRUE(record->_serverPingView->empty());
      EXPECT_EQ(record->serverAdress, "127.0.0.1");
      EXPECT_FALSE(record->pingState);
      EXPECT_FALSE(record->pingLevel);
    }
  }
}

// The match is exact: "False" differs in case, 0 and the boolean false are not text, and a missing
// key counts as not premium.
TEST(ServerListParseTest, OnlyTheTextFalseMakesAPremiumServer) {
  vtest::TestDevice device;
  nlohmann::json document = {server("a", "false"), server("b", "False"), server("c", "true"),
                             server("d", 0),       server("e", false),   server("f")};
  // The returned holder is dropped at once; the records are still read from the shared list.
  parse(document);
  std::vector<bool> premium;
  // Reading with value also demands that each record has the flag set, as an unset one would
  // throw.
  for (const auto& record : serverList()) premium.push_back(record->_serverPremium.value());
  EXPECT_THAT(premium, ElementsAre(true, false, false, false, false, false));
}

TEST(ServerListParseTest, TheStatusPlaysNoPart) {
  vtest::TestDevice device;
  // A 500 with a readable body is handled like a 200, down to the delegate call.
  auto parsed = parse(nlohmann::json{server("USA")}, 500);
  EXPECT_THAT(names(serverList()), ElementsAre("USA"));
  EXPECT_EQ(parsed->delegate->calls, 1);
}

// One element that is no object, the 3 in the last body, refuses the whole reply, while an object
// lacking a key only costs its own entry. The delegate hears nothing in these cases.
TEST(ServerListParseTest, ARepliesThatIsNoListOfObjectsLeavesTheListsEmpty) {
  for (const std::string body :
       {R"({"country": "USA"})", R"("text")", R"([{"country": "USA"}, 3])"}) {
    SCOPED_TRACE(body);
    vtest::TestDevice device;
    auto parsed = parse(reply(body));
    EXPECT_TRUE(parsed->console.consoleContains("[Fragvault]: Server Fetch Error: Response Nil"));
    EXPECT_TRUE(serverList().empty());
    EXPECT_EQ(parsed->delegate->calls, 0);
  }
}

TEST(ServerListParseTest, AFailureOnlyPrintsItsDescription) {
  vtest::TestDevice device;
  net::HttpResponse failed;
  failed.error = foundation::Error{"NSURLErrorDomain", -1003,
                                   "A server with the specified hostname could not be found."};
  auto transport = parse(failed);
  EXPECT_THAT(transport->console.console(),
              ElementsAre("A server with the specified hostname could not be found."));
  auto broken = parse(reply("[{\"country\": "));
  // The parser's wording is left open: one line must be printed, and it must not be the success
  // line.
  ASSERT_EQ(broken->console.console().size(), 1u);
  EXPECT_THAT(broken->console.console()[0],
              ::testing::Not(::testing::StartsWith("Request Success")));
  EXPECT_TRUE(serverList().empty());
  // Neither count can be negative, so a sum of zero means that neither delegate was called.
  EXPECT_EQ(transport->delegate->calls + broken->delegate->calls, 0);
}

// A missing key, a number and a null are treated alike: the entry is skipped, its neighbours stay,
// and the delegate is still called. The printed index counts from 0 in the reply, so the entry
// after "A" is number 1.
TEST(ServerListParseTest, AnEntryWithoutATextForARequiredKeyIsSkipped) {
  vtest::TestDevice device;
  auto noCountry = server("x");
  noCountry.erase("country");
  auto numberIp = server("y");
  numberIp["ip"] = 127;
  auto nullConf = server("z");
  nullConf["conf"] = nullptr;
  auto noFlag = server("w");
  noFlag.erase("flag_url_big");
  auto parsed =
      parse(nlohmann::json{server("A"), noCountry, numberIp, nullConf, noFlag, server("B")});
  EXPECT_THAT(names(serverList()), ElementsAre("A", "B"));
  EXPECT_TRUE(parsed->console.consoleContains(
      "[Velquor]: Server list entry 1 skipped: no text \"country\""));
  EXPECT_TRUE(
      parsed->console.consoleContains("[Velquor]: Server list entry 2 skipped: no text \"ip\""));
  EXPECT_TRUE(
      parsed->console.consoleContains("[Velquor]: Server list entry 3 skipped: no text \"conf\""));
  EXPECT_TRUE(parsed->console.consoleContains(
      "[Velquor]: Server list entry 4 skipped: no text \"flag_url_big\""));
  EXPECT_EQ(parsed->delegate->calls, 1);
}

// Covers each stage at which reading a configuration can fail: Base64 decoding, decryption and the
// conversion to text. Each bad record is dropped without stopping the others.
TEST(ServerListParseTest, ARecordWhoseConfigurationCannotBeReadIsLeftOut) {
  vtest::TestDevice device;
  auto wrongKey = server("USA");
  wrongKey["conf"] = encrypt(kConfig, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
  auto notBlocks = server("Japan");
  // 20 bytes are not a multiple of the 16-byte AES block, so the cryptor reports -4303, where the
  // wrong key gives -4304.
  notBlocks["conf"] = crypto::base64Encode(foundation::Data(20, 7));
  auto notBase64 = server("Chile");
  // Three characters are no full Base64 group, so this fails before the cryptor and leaves no
  // cryptor line.
  notBase64["conf"] = "abc";
  auto notUtf8 = server("Peru");
  // This decrypts without error, but 0xff never occurs in UTF-8, so the failure comes only with
  // the conversion to text.
  notUtf8["conf"] = encrypt("\xff\xfe client");
  auto wrapped = server("USA 2");
  std::string lines = wrapped["conf"];
  // Breaks the text after every 64 characters. The step is 65 because each inserted newline shifts
  // the rest by one: the breaks land at 64, 129 and so on. Such a wrapped text must still be read.
  for (std::size_t at = 64; at < lines.size(); at += 65) lines.insert(at, "\n");
  wrapped["conf"] = lines;

  auto parsed =
      parse(nlohmann::json{wrongKey, server("Germany"), notBlocks, notBase64, notUtf8, wrapped});
  EXPECT_THAT(names(serverList()), ElementsAre("Germany", "USA 2"));
  // The "USA" entry was left out, so it counts neither as a quick server nor in quickServerCount.
  EXPECT_THAT(names(quickServers()), ElementsAre("USA 2"));
  EXPECT_EQ(parsed->viewModel->quickServerCount, 1);
  EXPECT_EQ(serverList()[1]->config->reveal(), kConfig + "# USA 2\n");
  // The cryptor's lines, then ours, in record order.
  std::vector<std::string> lines_;
  for (const auto& line : parsed->console.console())
    if (!line.starts_with("Request Success")) lines_.push_back(line);
  EXPECT_THAT(lines_,
              ElementsAre("\"Error: Failed to crypt data. Status -4304\"",
                          "[Velquor]: Server USA left out: its configuration could not be read",
                          "\"Error: Failed to crypt data. Status -4303\"",
                          "[Velquor]: Server Japan left out: its configuration could not be read",
                          "[Velquor]: Server Chile left out: its configuration could not be read",
                          "[Velquor]: Server Peru left out: its configuration could not be read"));
}

TEST(ServerListParseTest, NoConfigurationKeyOrVectorReachesTheConsole) {
  vtest::TestDevice device;
  auto parsed = std::make_unique<Parsed>();
  nlohmann::json document = {server("USA"), server("Germany"), server("Germany")};
  auto bad = server("Japan");
  // A record that fails to decrypt is included so that the error messages are searched for secrets
  // too.
  bad["conf"] = encrypt(kConfig, "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
  document.push_back(bad);
  parsed->viewModel->handleServerListResponse(reply(document.dump()));
  // Let the chain give its levels too: one answer and three failures.
  parsed->viewModel->recordPing("12");
  // Japan was left out, so three records remain, and one answer with two failures brings the chain
  // to its end.
  for (int i = 0; i < 2; ++i) parsed->viewModel->recordPing(std::nullopt);

  const auto& lines = parsed->console.console();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("Request Success : \n [[", 0), 0u) << lines[0];
  // The console shows the length of the encrypted text instead of the text. Encrypting the same
  // entry again gives the same length, so the expected number can be computed here.
  EXPECT_NE(
      lines[0].find("\"conf\": <conf: " +
                    std::to_string(server("USA")["conf"].get<std::string>().size()) + " bytes>"),
      std::string::npos);
  EXPECT_NE(lines[0].find("\"country\": \"USA\""), std::string::npos);
  // Searched for are the key, the vector, the key in hex and a piece of the decrypted
  // configuration. From each encrypted text only the first 24 characters are taken, so that a
  // shortened print is found as well.
  std::vector<std::string> secrets = {velquor::build::kServerConfigKey,
                                      velquor::build::kServerConfigIv,
                                      hex(velquor::build::kServerConfigKey), "remote 127.0.0.1"};
  for (const auto& entry : document)
    secrets.push_back(entry["conf"].get<std::string>().substr(0, 24));
  for (const auto& line : lines)
    for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  for (const auto& line : parsed->console.systemLog())
    for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// The document as the console shows a decoded value, read in place: keys in byte order with the
// last of a repeated key, and the hidden key's value only as its length, at any depth.
TEST(JSONDescriptionTest, ShowsTheDecodedValueWithTheHiddenKeyMasked) {
  // An empty object prints as [:] and an empty array as []. Text is quoted inside a container but
  // bare at the top level. In the last case the second "conf" replaces the first, so nothing of
  // the first one's content appears, and being an array it is masked as not text.
  const struct {
    std::string json, text;
  } cases[] = {
      {R"({"b": 1, "a": "x", "b": [true, null]})", R"(["a": "x", "b": [true, <null>]])"},
      {R"("top")", "top"},
      {R"([{"conf": "abcd", "n": {"conf": 5}}])",
       R"([["conf": <conf: 4 bytes>, "n": ["conf": <conf: not text>]]])"},
      {R"([{}, [], 1.5, -2, "q\"t\n"])", R"([[:], [], 1.5, -2, "q\"t\n"])"},
      {R"({"z": {"conf": "yy"}, "conf": {"a": [1, {"conf": "x"}]}, "conf": [[]], "y": 0})",
       R"(["conf": <conf: not text>, "y": 0, "z": ["conf": <conf: 2 bytes>]])"},
  };
  for (const auto& c : cases) {
    auto document = foundation::JSONDocument::parse(c.json);
    ASSERT_TRUE(document) << c.json;
    EXPECT_EQ(velquor::describeJSON(document->root(), "conf"), c.text) << c.json;
    // Built as the values of a streamed reading come, the text is the same.
    velquor::JSONDescriber describer("conf");
    const foundation::Data bytes(c.json.begin(), c.json.end());
    ASSERT_TRUE(foundation::JSONDocument::read(bytes, describer)) << c.json;
    EXPECT_EQ(describer.text(), c.text) << c.json;
  }
}

// The average divides by the number of all servers, with an unanswered one adding nothing to the
// sum. For 10 and 30 it is 20: 10 lies below and gets signalGood, 30 gets signalGreat. For 40 and
// 40 both equal the average, which counts as reaching it. A server without an answer gets
// signalNotFound.
TEST(ServerListLevelsTest, GradedAgainstTheAverageOfAllServers) {
  struct Case {
    std::vector<std::optional<std::string>> pings;
    std::vector<std::string> levels;
  };
  const std::vector<Case> cases = {
      // Average 80 / 3 = 26.7: both answers at or above it.
      {{"30", "50", std::nullopt}, {"signalGreat", "signalGreat", "signalNotFound"}},
      {{"40", "40"}, {"signalGreat", "signalGreat"}},
      {{"10", "30"}, {"signalGood", "signalGreat"}},
      {{std::nullopt}, {"signalNotFound"}},
  };
  for (const auto& c : cases) {
    vtest::TestDevice device;
    nlohmann::json document = nlohmann::json::array();
    for (std::size_t i = 0; i < c.pings.size(); ++i)
      document.push_back(server("S" + std::to_string(i)));
    auto parsed = parse(document);
    auto& viewModel = *parsed->viewModel;
    for (std::size_t i = 0; i < c.pings.size(); ++i) {
      // No level may appear before the last result is in, since the average needs all of them.
      EXPECT_TRUE(serverPingLevels().empty());
      viewModel.recordPing(c.pings[i]);
      EXPECT_EQ(viewModel.selectedIndex, static_cast<int>(i + 1));
      EXPECT_EQ(serverList()[i]->pingState.has_value(), c.pings[i].has_value());
    }
    // Parsing starts the first ping and each result but the last starts another: for three
    // servers, 1 + 2. The last result moves the index past the end, where the base class gives the
    // levels.
    EXPECT_EQ(viewModel.pingsStarted, static_cast<int>(c.pings.size()));
    EXPECT_THAT(serverPingLevels(), ElementsAreArray(c.levels));
    for (std::size_t i = 0; i < c.pings.size(); ++i) {
      EXPECT_EQ(serverList()[i]->pingLevel, c.levels[i]);
      // The expected text stops before the digest, which differs with each configuration. These
      // servers are neither quick, as their names are S0, S1 and so on, nor premium, as they carry
      // no is_free key.
      const std::string line = "[Velquor]: Server S" + std::to_string(i) + " ping " +
                               c.pings[i].value_or("none") + " level " + c.levels[i] +
                               " quick no premium no config sha256 ";
      EXPECT_TRUE(std::any_of(parsed->console.console().begin(), parsed->console.console().end(),
                              [&](const std::string& l) { return l.starts_with(line); }))
          << line;
    }
  }
}

// The seed corpora of the fuzzers hold server lists, Base64 texts and other documents; both
// builds replay them all under the server list fuzzer's property.
TEST(ServerListParseTest, FuzzCorpusKeepsTheReplyHandlerContract) {
  vtest::TestDevice device;
  // One device serves the whole replay, unlike the table tests, which make a new one for each
  // case.
  vfuzz::expectCorpusKeeps([](const std::string& bytes) { return vfuzz::serverListFault(bytes); });
}

}  // namespace
