#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/PlistValue.h"
#include "foundation/PropertyListSerialization.h"

namespace velquor {

// One resolver entry. Entries are found, replaced and deleted by `name`.
struct DnsServer {
  std::string name;
  std::string endPointFirst;
  std::string endPointSecond;
  std::string endPointV6First;
  std::string endPointV6Second;
  std::optional<double> latency;

  static constexpr const char* kManualEntryName = "Custom DNS (Enter manually)";

  // The name people see for an applied entry: the manual entry reads as plain "Custom DNS".
  std::string resultName() const { return name == kManualEntryName ? "Custom DNS" : name; }

  // Keyed form: the five texts always, "latency" only when present.
  foundation::PlistValue encode() const;
  // Needs all five texts; takes "latency" when it is a number.
  static std::optional<DnsServer> decode(const foundation::PlistValue& value);

  static foundation::PlistValue encodeList(const std::vector<DnsServer>& servers);
  // Nothing unless the value is an array whose every element decodes.
  static std::optional<std::vector<DnsServer>> decodeList(const foundation::PlistValue& value);
  // The same answer straight from the list's stored bytes, without the property-list tree: a
  // user's own entries can run to thousands.
  static std::optional<std::vector<DnsServer>> decodeList(const foundation::Data& data);

  // One member of a stored list as the straight reading hands it over: its name at hand, the
  // entry itself built only when asked for.
  class StoredMember {
   public:
    explicit StoredMember(
        std::span<const foundation::PropertyListSerialization::RecordField> fields)
        : fields_(fields) {}
    std::string_view name() const;
    DnsServer decode() const;

   private:
    std::span<const foundation::PropertyListSerialization::RecordField> fields_;
  };
  // Goes through a stored list's bytes checking that every member decodes, building no entry:
  // `visit` gets each member and its position in turn, and ends the walk early by answering
  // false. False when the bytes hold no list that decodes whole (a walk ended early answers for
  // what it saw).
  static bool scanList(const foundation::Data& data,
                       const std::function<bool(std::size_t, const StoredMember&)>& visit);

  bool operator==(const DnsServer&) const = default;
};

}  // namespace velquor
