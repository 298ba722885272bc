#pragma once

namespace velquor::resources {

// The scene "ConsentVC" of the storyboard "Main": the first-run consent screen.
void registerConsentScene();

}  // namespace velquor::resources
