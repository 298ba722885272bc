# Settings of the build. Each is a cache variable, so a release build overrides them with -D;
# the defaults keep every address on loopback.
# Stops the configuration when a setting is not `length` characters matching `pattern`.
function(velquor_check_setting name pattern length what)
  string(LENGTH "${${name}}" actual)
  if(NOT "${${name}}" MATCHES "${pattern}" OR NOT actual EQUAL length)
    message(FATAL_ERROR "${name} must be ${length} ${what}")
  endif()
endfunction()

set(VELQUOR_BUNDLE_ID "com.velquor.app" CACHE STRING "App bundle identifier")
# The packet-tunnel extension's bundle identifier: the app saves it in its VPN configuration and
# the device runs the extension under it, so both read it from here.
set(VELQUOR_EXTENSION_BUNDLE_ID "com.halvorin.velquor.VelquorNetworkExtension" CACHE STRING
    "Packet-tunnel extension bundle identifier")
set(VELQUOR_APP_GROUP_ID "group.com.pelmora.velquor" CACHE STRING "App group shared with the extension")
set(VELQUOR_VPN_DESCRIPTION "Velquor" CACHE STRING "Description of the DNS configuration")

# Full-screen advertisement unit of the ad-mediation service (16 hex digits), and the URL schemes
# of the three sibling apps that the main screen and the result screens offer.
set(VELQUOR_INTERSTITIAL_AD_UNIT_ID "3f9c2a7d51e04b86" CACHE STRING "Interstitial ad unit identifier")
set(VELQUOR_FRAGVAULT_URL_SCHEME "fragvaultvpn" CACHE STRING "URL scheme of the Fragvault VPN app")
set(VELQUOR_WARDMERE_URL_SCHEME "wardmerevpn" CACHE STRING "URL scheme of the Wardmere VPN app")
set(VELQUOR_LINKHAVEN_URL_SCHEME "linkhaven" CACHE STRING "URL scheme of the Linkhaven app")
velquor_check_setting(VELQUOR_INTERSTITIAL_AD_UNIT_ID "^[0-9a-fA-F]+$" 16 "hexadecimal digits")

# Where each sibling app is offered when it is not installed: a web page per app, whose last path
# segment names the screen that links to it (after-connect, after-disconnect, server-list).
set(VELQUOR_FRAGVAULT_LINK "https://127.0.0.1/apps/fragvault" CACHE STRING "Web page of the Fragvault VPN app")
set(VELQUOR_LINKHAVEN_LINK "https://127.0.0.1/apps/linkhaven" CACHE STRING "Web page of the Linkhaven app")
set(VELQUOR_WARDMERE_LINK "https://127.0.0.1/apps/wardmere" CACHE STRING "Web page of the Wardmere VPN app")
string(REGEX REPLACE "/+$" "" VELQUOR_FRAGVAULT_LINK_TRIMMED "${VELQUOR_FRAGVAULT_LINK}")
string(REGEX REPLACE "/+$" "" VELQUOR_LINKHAVEN_LINK_TRIMMED "${VELQUOR_LINKHAVEN_LINK}")
string(REGEX REPLACE "/+$" "" VELQUOR_WARDMERE_LINK_TRIMMED "${VELQUOR_WARDMERE_LINK}")
# The server list screen's native advertisement unit (16 hex digits).
set(VELQUOR_NATIVE_AD_UNIT_ID "b27e4f90c3d8165a" CACHE STRING "Native ad unit identifier")
velquor_check_setting(VELQUOR_NATIVE_AD_UNIT_ID "^[0-9a-fA-F]+$" 16 "hexadecimal digits")

# The app-open advertisement unit (16 hex digits) and the mediation name handed to the ad SDK
# at start; the maker's site, whose /terms/ and /privacy/ pages the consent screen opens.
set(VELQUOR_APP_OPEN_AD_UNIT_ID "9d41c6b2e7f03a58" CACHE STRING "App-open ad unit identifier")
set(VELQUOR_MEDIATION_PROVIDER "builtin" CACHE STRING "Mediation provider name for the ad SDK")
set(VELQUOR_MAKER_SITE "https://127.0.0.1" CACHE STRING "Maker's site (terms and privacy pages)")
velquor_check_setting(VELQUOR_APP_OPEN_AD_UNIT_ID "^[0-9a-fA-F]+$" 16 "hexadecimal digits")
string(REGEX REPLACE "/+$" "" VELQUOR_MAKER_SITE_TRIMMED "${VELQUOR_MAKER_SITE}")
set(VELQUOR_SOCIAL_PAGE_URL "https://127.0.0.1/social/velquor" CACHE STRING
    "The maker's page on the social network (the follow button)")

# The VPN service's web host (the server list is at https://<host>/vpn/list-v2.json) and the key
# and initialisation vector that the list's configurations are encrypted with. The key and IV are
# secrets of the build: never print them.
set(VELQUOR_SERVER_LIST_HOST "vpn.velquor.test" CACHE STRING "Host of the VPN server list")
set(VELQUOR_SERVER_CONFIG_KEY "gzDQZLrjXnwcupDPSMbfLkDOhwCcSdta" CACHE STRING
    "Server configuration key (32 ASCII letters)")
set(VELQUOR_SERVER_CONFIG_IV "3OUGXCGnyPwccay1" CACHE STRING
    "Server configuration initialisation vector (16 ASCII letters or digits)")
if(NOT VELQUOR_SERVER_LIST_HOST MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
  message(FATAL_ERROR "VELQUOR_SERVER_LIST_HOST must be a host name")
endif()
velquor_check_setting(VELQUOR_SERVER_CONFIG_KEY "^[A-Za-z]+$" 32 "ASCII letters")
velquor_check_setting(VELQUOR_SERVER_CONFIG_IV "^[A-Za-z0-9]+$" 16 "ASCII letters or digits")

# The app's version and build number, as its bundle information shows them.
set(VELQUOR_VERSION "1.0" CACHE STRING "App version (CFBundleShortVersionString)")
set(VELQUOR_BUILD_NUMBER "1" CACHE STRING "App build number (CFBundleVersion)")
if(NOT VELQUOR_VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$" OR NOT VELQUOR_BUILD_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "VELQUOR_VERSION must be numbers joined by dots, VELQUOR_BUILD_NUMBER a number")
endif()

# The support address that feedback mails go to, and the ad SDK's mediation product that the
# hidden test screen names.
set(VELQUOR_SUPPORT_EMAIL "support@velquor.test" CACHE STRING "Support e-mail address")
set(VELQUOR_MEDIATION_PRODUCT "Adlumen Mediation" CACHE STRING "The ad SDK's mediation product")
if(NOT VELQUOR_SUPPORT_EMAIL MATCHES "^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "VELQUOR_SUPPORT_EMAIL must be a plain address")
endif()

# The hidden admin screen's access code: 13 printable ASCII characters, no blanks. A secret of the
# build: never print it.
set(VELQUOR_ADMIN_CODE "Kx7pQ2mVt9LwZ" CACHE STRING "Admin access code (13 printable characters)")
velquor_check_setting(VELQUOR_ADMIN_CODE "^[!-~]+$" 13 "printable ASCII characters")
string(REPLACE "\\" "\\\\" VELQUOR_ADMIN_CODE_ESCAPED "${VELQUOR_ADMIN_CODE}")
string(REPLACE "\"" "\\\"" VELQUOR_ADMIN_CODE_ESCAPED "${VELQUOR_ADMIN_CODE_ESCAPED}")

# The app's resource files; the acknowledgements are written there each time the program links.
set(VELQUOR_RESOURCE_DIR "${CMAKE_BINARY_DIR}/resources")

# The name whose A record the resolver speed test asks each resolver for (the answer itself is
# not used, only its round trip).
set(VELQUOR_LATENCY_QUERY_NAME "latency.velquor.test" CACHE STRING "Name queried to time resolvers")
# The app's page in the platform's app store; the share sheet hands it on unchanged.
set(VELQUOR_STORE_PAGE_URL "https://127.0.0.1/app/velquor" CACHE STRING "Store page of the app")
if(NOT VELQUOR_LATENCY_QUERY_NAME MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
  message(FATAL_ERROR "VELQUOR_LATENCY_QUERY_NAME must be a host name")
endif()

set(VELQUOR_SETTINGS_HEADER_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in"
               "${VELQUOR_SETTINGS_HEADER_DIR}/velquor/BuildSettings.h" @ONLY)
# The simulated internet (tools/world) reads the same host, key and IV, so the two never drift.
configure_file("${CMAKE_SOURCE_DIR}/cmake/world-settings.json.in"
               "${VELQUOR_SETTINGS_HEADER_DIR}/world-settings.json" @ONLY)
