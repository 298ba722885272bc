// The packet-tunnel extension: the system starts it when the app's VPN configuration starts.
#include "PacketTunnelProvider.h"
#include "network_extension/ExtensionMain.h"

int main() {
  return ne::extensionMain<PacketTunnelProvider>();
}
