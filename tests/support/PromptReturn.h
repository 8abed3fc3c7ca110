#pragma once
// How long a call that must return promptly (stopping a fetch, releasing an instance) may take in a
// test: the product's promise of 200 ms, and five times that where everything runs slower: under
// the sanitizers, and under Wine, whose file and thread calls all go through one server that the
// test programs running side by side share. Either way far below the network timeouts that such a
// call would wait for if it did not stop them.

#include <chrono>

namespace testsupport
{

#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::milliseconds kPromptReturn{1000};
#else
inline constexpr std::chrono::milliseconds kPromptReturn{200};
#endif

} // namespace testsupport
