#include "plugin/UpdateServices.h"

#include <string>
#include <utility>

#include "plugin/Version.h"

using namespace morvathine;

updates::UpdateCheckConfig ProductUpdateCheckConfig(const std::filesystem::path& userDataFolder)
{
  updates::UpdateCheckConfig config;
  config.productSlug = "kestrovan-mixer";
  config.currentVersion = kestrovanmixer::plugin::kVersion;
  config.dataFolder = updates::MakerDataFolder(userDataFolder);
  config.feedUrl = std::string(updates::kMakerSiteBase) + "/updates.json";
  return config;
}

services::ServiceWorkerConfig ProductServiceWorkerConfig(std::shared_ptr<updates::UpdateCheck> check)
{
  services::ServiceWorkerConfig config;
  config.startDelayMs = 4000; // the random 0 to 6 seconds and the period are the worker's own
  config.startThread = true;
  config.periodicHook = updates::UpdateCheckHook{std::move(check)};
  return config;
}
