/*
 * Converts resolver entries to and from property lists, reading them either from a value tree or
 * straight from stored bytes. Both readings lay a member out as fields in kKeys order, let decodes
 * check them and build the entry with fromFields, so the rules for a valid member are kept in one
 * place. decodeList is all or nothing: one bad member fails the list.
 */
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

using Field = foundation::PropertyListSerialization::RecordField;

// Whether the values of the keys, in kKeys order, make an entry: the five texts, and "latency" a
// number when present.
bool decodes(std::span<const Field> fields) {
  // Positions follow kKeys: 0 to 4 are the texts, 5 is "latency". A latency that is present but
  // not a number rejects the whole entry.
  for (std::size_t i = 0; i < 5; ++i)
    if (!fields[i].text) return false;
  return !fields[5].present() || (fields[5].value && fields[5].value->isNumber());
}

// The entry those values make, once they are known to make one.
DnsServer fromFields(std::span<const Field> fields) {
  // Dereferences without a check, so decodes must have accepted the fields first.
  auto text = [&](std::size_t i) { return std::string(*fields[i].text); };
  DnsServer server{text(0), text(1), text(2), text(3), text(4), std::nullopt};
  if (fields[5].value) server.latency = fields[5].value->asDouble();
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
  // Owns the copies that the value pointers in fields refer to, so it has to live until fromFields
  // has run.
  std::array<PlistValue, kKeys.size()> others;
  std::array<Field, kKeys.size()> fields{};
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    const PlistValue* field = value.find(std::string(kKeys[i]));
    // A missing key leaves its field empty, which decodes accepts for "latency" alone.
    if (!field) continue;
    if (const auto* text = field->get<std::string>()) {
      fields[i].text = *text;
    } else {
      others[i] = *field;
      fields[i].value = &others[i];
    }
  }
  if (!decodes(fields)) return std::nullopt;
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
  const bool decoded = !!foundation::PropertyListSerialization::forEachArrayRecordField(
      data, kKeys, [&](std::span<const Field> fields) {
        if (!decodes(fields)) return false;
        servers.push_back(fromFields(fields));
        return true;
      });
  // Members collected before a bad one are dropped with the list.
  if (!decoded) return std::nullopt;
  return servers;
}

// The member borrows its fields through a span, so neither it nor this view should be kept after
// the visit.
std::string_view DnsServer::StoredMember::name() const {
  return *fields_[0].text;
}

DnsServer DnsServer::StoredMember::decode() const {
  return fromFields(fields_);
}

bool DnsServer::scanList(const foundation::Data& data,
                         const std::function<bool(std::size_t, const StoredMember&)>& visit) {
  std::size_t index = 0;
  bool ended = false;
  const bool whole = !!foundation::PropertyListSerialization::forEachArrayRecordField(
      data, kKeys, [&](std::span<const Field> fields) {
        if (!decodes(fields)) return false;
        // Both a bad member and a visitor that has seen enough stop the walk with false; ended
        // tells the two apart.
        ended = !visit(index++, StoredMember(fields));
        return !ended;
      });
  // If the third member is bad, a visitor stopping at index 1 still gets true, while a full walk
  // gets false.
  return whole || ended;
}

}  // namespace velquor
