# Settings of the build. Each is a cache variable, so a release build overrides them with -D;
# the defaults keep every address on loopback.
set(VELQUOR_BUNDLE_ID "com.velquor.app" CACHE STRING "App bundle identifier")
set(VELQUOR_EXTENSION_BUNDLE_ID "com.velquor.app.VelquorNetworkExtension" CACHE STRING "Packet-tunnel extension bundle identifier")
set(VELQUOR_APP_GROUP_ID "group.com.velquor.app" CACHE STRING "App group shared with the extension")
set(VELQUOR_VPN_DESCRIPTION "Velquor" CACHE STRING "Description of the DNS configuration")

set(VELQUOR_SETTINGS_HEADER_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in"
               "${VELQUOR_SETTINGS_HEADER_DIR}/velquor/BuildSettings.h" @ONLY)
