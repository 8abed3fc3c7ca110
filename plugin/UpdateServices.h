#pragma once
// How the plug-in sets up its update check and the worker that runs it. The constructor builds both
// from these configurations; tests build them too, with their own clocks and network.

#include <filesystem>
#include <memory>

#include "services/ServiceWorker.h"
#include "services/UpdateCheck.h"

namespace kestrovanmixer::plugin
{

// The check for this product and version, keeping its files in the maker's folder below the user's
// data folder (the framework's AppSupportPath) and fetching the maker's feed; its hooks are left to
// the defaults.
kestrovanmixer::services::UpdateCheckConfig
ProductUpdateCheckConfig(const std::filesystem::path& userDataFolder);

// The worker that runs the check 4 seconds plus a random 0 to 6 seconds after it starts, then every
// 600 seconds.
kestrovanmixer::services::ServiceWorkerConfig
ProductServiceWorkerConfig(std::shared_ptr<kestrovanmixer::services::UpdateCheck> check);

} // namespace kestrovanmixer::plugin
