#pragma once

#include <optional>
#include <string>

namespace velquor {

// The maker's sibling apps that the result screens and the server list offer: each opens by its
// URL scheme when installed, else through its web page. Both come from the build's settings.
enum class SiblingApp { fragvault, linkhaven, wardmere };

// The app's URL scheme text, "<scheme>://" (the same values the main screen keeps).
std::string siblingScheme(SiblingApp app);
// The app's web page for one screen: "<page>/<screen>".
std::string siblingLink(SiblingApp app, const std::string& screen);

// A URL from text, or nothing when the text cannot be one (empty, blanks, control characters).
std::optional<std::string> urlFromText(const std::string& text);
// Asks the application whether it can open the URL and prints the answer as
// `Can open "<url>": true|false`.
bool canOpenLogged(const std::string& url);
// Opens the app by its scheme when the system can, else its link; a text that forms no URL
// stops the steps.
void openPromotedApp(const std::string& scheme, const std::string& link);

}  // namespace velquor
