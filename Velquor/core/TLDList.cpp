/*
 * Splits the embedded text into one string per non-empty line, in the order of the text.
 */
#include "TLDList.h"

#include <string_view>

namespace velquor {

// Generated at configure time from resources/tld-domains.txt.
extern const std::string_view kTopLevelDomainText;

const std::vector<std::string>& TLDList::domains() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    std::string_view text = kTopLevelDomainText;
    while (!text.empty()) {
      auto end = text.find('\n');
      auto line = text.substr(0, end);
      if (!line.empty()) out.emplace_back(line);
      // A last line without a newline ends here; `npos + 1` would wrap to 0 and the loop would
      // never finish.
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
    return out;
  }();
  return list;
}

}  // namespace velquor
