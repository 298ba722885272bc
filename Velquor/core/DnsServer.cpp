#include "DnsServer.h"

#include <array>
#include <span>
#include <string_view>

#include "foundation/PropertyListSerialization.h"

namespace velquor {

using foundation::PlistValue;

namespace {

// The coding keys: the five texts, then "latency".
constexpr std::array<std::string_view, 6> kKeys = {
    "name", "endPointFirst", "endPointSecond", "endPointV6First", "endPointV6Second", "latency"};

// An entry from the values of its keys, in kKeys order (null when absent); the texts are moved.
std::optional<DnsServer> fromFields(std::span<PlistValue* const> fields) {
  std::array<std::string*, 5> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (!fields[i] || !(texts[i] = fields[i]->get<std::string>())) return std::nullopt;
  DnsServer server{std::move(*texts[0]), std::move(*texts[1]), std::move(*texts[2]),
                   std::move(*texts[3]), std::move(*texts[4]), std::nullopt};
  if (const PlistValue* latency = fields[5]) {
    if (!latency->isNumber()) return std::nullopt;
    server.latency = latency->asDouble();
  }
  return server;
}

}  // namespace

PlistValue DnsServer::encode() const {
  PlistValue::Dictionary dict{
      {"name", name},
      {"endPointFirst", endPointFirst},
      {"endPointSecond", endPointSecond},
      {"endPointV6First", endPointV6First},
      {"endPointV6Second", endPointV6Second},
  };
  if (latency) dict["latency"] = *latency;
  return dict;
}

std::optional<DnsServer> DnsServer::decode(const PlistValue& value) {
  std::array<PlistValue, kKeys.size()> copies;
  std::array<PlistValue*, kKeys.size()> fields{};
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (const PlistValue* field = value.find(std::string(kKeys[i]))) {
      copies[i] = *field;
      fields[i] = &copies[i];
    }
  }
  return fromFields(fields);
}

PlistValue DnsServer::encodeList(const std::vector<DnsServer>& servers) {
  PlistValue::Array array;
  array.reserve(servers.size());
  for (const auto& server : servers) array.push_back(server.encode());
  return array;
}

std::optional<std::vector<DnsServer>> DnsServer::decodeList(const PlistValue& value) {
  const auto* array = value.get<PlistValue::Array>();
  if (!array) return std::nullopt;
  std::vector<DnsServer> servers;
  servers.reserve(array->size());
  for (const auto& item : *array) {
    auto server = decode(item);
    if (!server) return std::nullopt;
    servers.push_back(std::move(*server));
  }
  return servers;
}

std::optional<std::vector<DnsServer>> DnsServer::decodeList(const foundation::Data& data) {
  std::vector<DnsServer> servers;
  const bool decoded = !!foundation::PropertyListSerialization::forEachArrayRecord(
      data, kKeys, [&](std::span<PlistValue* const> fields) {
        auto server = fromFields(fields);
        if (server) servers.push_back(std::move(*server));
        return server.has_value();
      });
  if (!decoded) return std::nullopt;
  return servers;
}

}  // namespace velquor
