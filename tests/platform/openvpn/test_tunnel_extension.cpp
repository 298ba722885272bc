// The extension of the provider tests: the tunnel package's provider over the fake engine.
#include "FakeEngine.h"
#include "network_extension/ExtensionMain.h"

int main() {
  return ne::extensionMain<fakeengine::Provider>();
}
