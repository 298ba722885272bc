# Settings of the build. Each is a cache variable, so a release build overrides them with -D;
# the defaults keep every address on loopback.
set(VELQUOR_BUNDLE_ID "com.velquor.app" CACHE STRING "App bundle identifier")
set(VELQUOR_EXTENSION_BUNDLE_ID "com.velquor.app.VelquorNetworkExtension" CACHE STRING "Packet-tunnel extension bundle identifier")
set(VELQUOR_APP_GROUP_ID "group.com.velquor.app" CACHE STRING "App group shared with the extension")
set(VELQUOR_VPN_DESCRIPTION "Velquor" CACHE STRING "Description of the DNS configuration")

# Full-screen advertisement unit of the ad-mediation service (16 hex digits), and the URL schemes
# of the three sibling apps that the main screen and the result screens offer.
set(VELQUOR_INTERSTITIAL_AD_UNIT_ID "3f9c2a7d51e04b86" CACHE STRING "Interstitial ad unit identifier")
set(VELQUOR_FRAGVAULT_URL_SCHEME "fragvaultvpn" CACHE STRING "URL scheme of the Fragvault VPN app")
set(VELQUOR_WARDMERE_URL_SCHEME "wardmerevpn" CACHE STRING "URL scheme of the Wardmere VPN app")
set(VELQUOR_LINKHAVEN_URL_SCHEME "linkhaven" CACHE STRING "URL scheme of the Linkhaven app")
if(NOT VELQUOR_INTERSTITIAL_AD_UNIT_ID MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "VELQUOR_INTERSTITIAL_AD_UNIT_ID must be hexadecimal digits")
endif()
string(LENGTH "${VELQUOR_INTERSTITIAL_AD_UNIT_ID}" _velquor_unit_length)
if(NOT _velquor_unit_length EQUAL 16)
  message(FATAL_ERROR "VELQUOR_INTERSTITIAL_AD_UNIT_ID must be 16 hexadecimal digits")
endif()

# The app-open advertisement unit (16 hex digits) and the mediation name handed to the ad SDK
# at start; the maker's site, whose /terms/ and /privacy/ pages the consent screen opens.
set(VELQUOR_APP_OPEN_AD_UNIT_ID "9d41c6b2e7f03a58" CACHE STRING "App-open ad unit identifier")
set(VELQUOR_MEDIATION_PROVIDER "builtin" CACHE STRING "Mediation provider name for the ad SDK")
set(VELQUOR_MAKER_SITE "https://127.0.0.1" CACHE STRING "Maker's site (terms and privacy pages)")
string(LENGTH "${VELQUOR_APP_OPEN_AD_UNIT_ID}" _velquor_app_open_length)
if(NOT VELQUOR_APP_OPEN_AD_UNIT_ID MATCHES "^[0-9a-fA-F]+$" OR NOT _velquor_app_open_length EQUAL 16)
  message(FATAL_ERROR "VELQUOR_APP_OPEN_AD_UNIT_ID must be 16 hexadecimal digits")
endif()
string(REGEX REPLACE "/+$" "" VELQUOR_MAKER_SITE_TRIMMED "${VELQUOR_MAKER_SITE}")

set(VELQUOR_SETTINGS_HEADER_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in"
               "${VELQUOR_SETTINGS_HEADER_DIR}/velquor/BuildSettings.h" @ONLY)
