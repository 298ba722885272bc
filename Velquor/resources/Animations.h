#pragma once

namespace velquor::resources {

// Registers the app's vector animations (the Lottie files in resources/animations) by name.
void registerAnimations();

}  // namespace velquor::resources
