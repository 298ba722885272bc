/*
 * Turns the downloaded JSON list into server records and measures them one at a time.
 * `fetchServerList` leads to `handleServerListResponse`, which reads the reply, appends the
 * records, has their configurations decrypted and starts the pings. From there `pingNextServer`
 * and `recordPing` call each other in turn until `selectedIndex` passes the end of the list, and
 * `giveLevels` closes the run. The records live in the process-wide lists, while the ping results
 * are also kept here by position.
 */
#include "VPNServerListViewModel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "JSONDescription.h"
#include "ServerConfigDecryption.h"
#include "ServerListState.h"
#include "ServerNameDeduplicator.h"
#include "SimplePingClient.h"
#include "crypto/Sha256.h"
#include "foundation/Console.h"
#include "foundation/JSONDocument.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {

// The texts an entry is read for: the required ones, then "is_free".
constexpr std::array<const char*, 5> kEntryKeys = {"country", "flag_url_big", "conf", "ip",
                                                   "is_free"};
// Counts the leading names of `kEntryKeys` that an entry must have. The order of that array also
// fixes the order in which the texts are unpacked in `handleServerListResponse`.
constexpr std::size_t kRequiredKeys = 4;

// Reads the reply in one pass: its text for the log, and for each entry of a top-level array
// whether it is an object and its texts (the last member of each name; absent when that is not
// text).
class ServerListReader : public foundation::JSONVisitor {
 public:
  // The texts are views, not copies, and are used after the reading has ended, so the reply must
  // outlive the entries.
  struct Entry {
    bool object = false;
    std::array<std::optional<std::string_view>, kEntryKeys.size()> texts{};
  };

  JSONDescriber description{"conf"};
  bool array = false;
  std::vector<Entry> entries;

  void null() override { description.null(), value(std::nullopt); }
  void boolean(bool v) override { description.boolean(v), value(std::nullopt); }
  void number(foundation::JSONValue::Number v) override {
    description.number(v), value(std::nullopt);
  }
  void string(std::string_view v) override { description.string(v), value(v); }
  // `value` runs before the depth grows, so a container counts as a value of the level it stands
  // in. Only an array at depth 0 makes the reply a list.
  void beginArray() override {
    description.beginArray();
    if (depth_ == 0) array = true;
    value(std::nullopt);
    ++depth_;
  }
  void endArray() override { description.endArray(), --depth_; }
  void beginObject() override {
    description.beginObject();
    value(std::nullopt);
    // `value` has just added this entry. An entry of another kind keeps `object` false.
    if (depth_ == 1 && array) entries.back().object = true;
    ++depth_;
  }
  // For [{"ip":"x"}] the array raises the depth to 1, the object adds an entry and raises it to 2,
  // "ip" sets `field_` to 3, and the string lands in `texts[3]`. Names in deeper objects are
  // ignored.
  void key(std::string_view k) override {
    description.key(k);
    if (depth_ != 2 || !array) return;
    const auto found = std::find(kEntryKeys.begin(), kEntryKeys.end(), k);
    field_ = found == kEntryKeys.end() ? -1 : static_cast<int>(found - kEntryKeys.begin());
  }
  void endObject() override { description.endObject(), --depth_; }
  // Drops all that was gathered, so that a second pass over the text does not add its entries to
  // those of the first.
  void restart() override {
    description.restart();
    array = false;
    entries.clear();
    depth_ = 0;
    field_ = -1;
  }

 private:
  // A value at the current depth: an entry of the top array, or a member of one.
  void value(std::optional<std::string_view> text) {
    if (!array) return;
    if (depth_ == 1) entries.emplace_back();
    if (depth_ == 2 && field_ >= 0) entries.back().texts[field_] = text;
    // Each name serves a single value. A repeated name overwrites the earlier text, even with
    // absent when the later value is not text.
    if (depth_ == 2) field_ = -1;
  }

  int depth_ = 0;
  int field_ = -1;  // the member whose value comes next in an entry, -1 for another
};

std::string milliseconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.f", value);
  return text;
}

std::string& listURLStorage() {
  static std::string url =
      std::string("https://") + build::kServerListHost + VPNServerListViewModel::kPath;
  return url;
}
}  // namespace

void VPNServerListViewModel::setListURL(std::string url) {
  listURLStorage() = std::move(url);
}
const std::string& VPNServerListViewModel::listURL() {
  return listURLStorage();
}

void VPNServerListViewModel::fetchServerList() {
  if (!client_) client_ = std::make_unique<net::HttpClient>();
  // The pending request holds only a weak reference, so it does not keep this object alive, and a
  // reply that comes after its end is dropped.
  std::weak_ptr<VPNServerListViewModel> weak = weak_from_this();
  request_ = client_->get(listURL(), [weak](net::HttpResponse response) {
    if (auto self = weak.lock()) self->handleServerListResponse(response);
  });
}

void VPNServerListViewModel::handleServerListResponse(const net::HttpResponse& response) {
  request_.reset();
  if (response.error) {
    foundation::print(response.error->localizedDescription);
    return;
  }
  // Read once, in place, without a tree: the reply can be tens of megabytes, and only a few texts
  // of each entry are kept.
  ServerListReader reader;
  const auto reading = foundation::JSONDocument::read(response.body, reader);
  if (!reading) {
    foundation::print(reading.error().localizedDescription);
    return;
  }
  foundation::print("Request Success : \n " + reader.description.text());

  const auto& entries = reader.entries;
  // A single entry that is not an object rejects the whole reply before the lists are touched. An
  // empty array passes and adds nothing.
  if (!reader.array || !std::all_of(entries.begin(), entries.end(),
                                    [](const auto& entry) { return entry.object; })) {
    foundation::print("[Fragvault]: Server Fetch Error: Response Nil");
    return;
  }

  auto& list = serverList();
  auto& quick = quickServers();
  ServerNameDeduplicator names;
  // Names already in the list go in first and in order, since the places given to new names
  // continue from them.
  for (const auto& record : list) names.keep(record->_serverCountryName);

  std::vector<std::string_view> configs;
  configs.reserve(entries.size());
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const auto& texts = entries[index].texts;
    // Finds the first required text that is absent, so the message names just that one. The entry
    // is skipped before it takes a name or a place.
    const auto missing = std::find(texts.begin(), texts.begin() + kRequiredKeys, std::nullopt);
    if (missing != texts.begin() + kRequiredKeys) {
      foundation::print("[Velquor]: Server list entry " + std::to_string(index) +
                        " skipped: no text \"" + kEntryKeys[missing - texts.begin()] + "\"");
      continue;
    }
    const auto& [country, flagUrl, conf, ip, isFree] = texts;

    const auto name = names.add(std::string(*country));
    // Only the text "false" makes a server premium. A JSON boolean is read as absent and leaves it
    // not premium.
    const bool premium = isFree == "false";
    // The configuration comes in decrypted, straight from the reply.
    auto record = std::make_shared<ServerListModel>(
        "is_free", name, std::vector<std::shared_ptr<Draw>>{}, false, premium,
        std::string(*flagUrl), std::string(*ip), std::nullopt, std::nullopt);
    // Must stay paired with the `push_back` into the list: `decryptServerConfigs` matches these
    // texts to the last records by position.
    configs.push_back(*conf);
    list.push_back(record);
    // Compares the name after suffixes were added: a second "USA" is "USA - 1" and does not become
    // a quick server.
    if (name == "USA" || name == "USA 2") {
      quick.push_back(record);
      ++quickServerCount;
    }
  }

  // Decryption removes unreadable records from both lists. If `quick` shrinks from 2 to 1, the
  // count goes down by 1.
  const auto quickBefore = quick.size();
  decryptServerConfigs(configs);
  quickServerCount -= static_cast<int>(quickBefore - quick.size());

  // Comes after the decryption, because a removal during the pings would shift the positions that
  // `selectedIndex` relies on. The delegate is not made to wait for the grading, so it may see
  // records without a ping.
  pingNextServer();
  if (auto receiver = delegate.lock()) receiver->serverListDidLoad();
}

void VPNServerListViewModel::pingNextServer() {
  const auto& list = serverList();
  if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < list.size()) {
    const auto& host = list[selectedIndex]->serverAdress;
    // The callback holds a strong reference, so the chain of pings goes on even if the owner lets
    // this object go. An absent address is passed as an empty host name.
    SimplePingClient::shared().ping(
        host.value_or(""),
        [self = shared_from_this()](std::optional<std::string> text) { self->recordPing(text); });
    return;
  }
  giveLevels();
}

void VPNServerListViewModel::recordPing(const std::optional<std::string>& text) {
  std::optional<double> value;
  if (text) value = std::strtod(text->c_str(), nullptr);
  // A failure is stored as absent rather than left out, which keeps each result at the position of
  // its server.
  vpnServerPings.push_back(value);
  auto& list = serverList();
  if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < list.size())
    list[selectedIndex]->pingState = value;
  // Advances before the next ping is started; otherwise the same server would be pinged again.
  ++selectedIndex;
  pingNextServer();
}

void VPNServerListViewModel::giveLevels() {
  // Without any result there is nothing to grade, and the average would divide by zero.
  if (vpnServerPings.empty()) return;
  double sum = 0;
  for (const auto& ping : vpnServerPings)
    if (ping) sum += *ping;
  // Failed pings count in the number of servers with nothing added.
  const double average = sum / static_cast<double>(vpnServerPings.size());
  auto& list = serverList();
  for (std::size_t i = 0; i < vpnServerPings.size(); ++i) {
    const auto& ping = vpnServerPings[i];
    const std::string level = !ping             ? kSignalNotFound
                              : *ping < average ? kSignalGood
                                                : kSignalGreat;
    serverPingLevels().push_back(level);
    // The level list gets one text per result, but a record only if the list still reaches that
    // position.
    if (i < list.size()) list[i]->pingLevel = level;
  }
  // One line a server, so the outcome can be checked from outside without any secret in it.
  const auto& quick = quickServers();
  for (const auto& record : list) {
    // Both lists share the same record objects, so comparing pointers is enough, and servers with
    // equal names are not confused.
    const bool isQuick = std::find(quick.begin(), quick.end(), record) != quick.end();
    foundation::print("[Velquor]: Server " + record->_serverCountryName.value_or("") + " ping " +
                      (record->pingState ? milliseconds(*record->pingState) : "none") + " level " +
                      record->pingLevel.value_or("none") + " quick " + (isQuick ? "yes" : "no") +
                      " premium " + (record->_serverPremium.value_or(false) ? "yes" : "no") +
                      " config sha256 " +
                      crypto::sha256Hex(record->config ? record->config->reveal() : ""));
  }
}

}  // namespace velquor
