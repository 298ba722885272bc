#pragma once

// Everything the app uses of the VPN framework, in one include.
#include "network_extension/EvaluateConnectionRule.h"
#include "network_extension/OnDemandRule.h"
#include "network_extension/OnDemandRuleEvaluateConnection.h"
#include "network_extension/TunnelProviderManager.h"
#include "network_extension/TunnelProviderProtocol.h"
#include "network_extension/TunnelProviderSession.h"
#include "network_extension/VPNError.h"
#include "network_extension/VPNStatus.h"
