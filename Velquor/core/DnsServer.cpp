#include "DnsServer.h"

namespace velquor {

using foundation::PlistValue;

namespace {
constexpr const char* kTextKeys[] = {"name", "endPointFirst", "endPointSecond", "endPointV6First",
                                     "endPointV6Second"};
}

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
  std::string texts[5];
  for (int i = 0; i < 5; ++i) {
    const PlistValue* field = value.find(kTextKeys[i]);
    if (!field || !field->is<std::string>()) return std::nullopt;
    texts[i] = *field->get<std::string>();
  }
  DnsServer server{texts[0], texts[1], texts[2], texts[3], texts[4], std::nullopt};
  if (const PlistValue* latency = value.find("latency")) {
    if (!latency->isNumber()) return std::nullopt;
    server.latency = latency->asDouble();
  }
  return server;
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

}  // namespace velquor
