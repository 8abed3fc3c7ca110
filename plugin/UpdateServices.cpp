/*
 * Builds the two configurations the plug-in uses for update checking: the check for this product
 * and version, with its data folder and feed address, and the worker that starts after a fixed
 * delay and runs that check as its periodic hook.
 */
#include "plugin/UpdateServices.h"

#include <string>
#include <utility>

#include "plugin/Version.h"

using namespace kestrovanmixer::services;

namespace kestrovanmixer::plugin
{

UpdateCheckConfig ProductUpdateCheckConfig(const std::filesystem::path& userDataFolder)
{
  UpdateCheckConfig config;
  config.productSlug = "kestrovan-mixer";
  config.currentVersion = kestrovanmixer::plugin::kVersion;
  config.dataFolder = MakerDataFolder(userDataFolder);
  config.feedUrl = std::string(kMakerSiteBase) + "/updates.json";
  return config;
}

ServiceWorkerConfig ProductServiceWorkerConfig(std::shared_ptr<UpdateCheck> check)
{
  ServiceWorkerConfig config;
  config.startDelayMs = 4000; // the random 0 to 6 seconds and the period are the worker's own
  config.startThread = true;
  // The check is moved into the hook, so this configuration now carries it onward rather than the
  // caller's pointer.
  config.periodicHook = UpdateCheckHook{std::move(check)};
  return config;
}

} // namespace kestrovanmixer::plugin
