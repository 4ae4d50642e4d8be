#pragma once

#include <chrono>
#include <functional>

namespace parrox::test {

// Runs the Qt event loop of the calling (main) thread until `done` holds or `timeout` passes.
// Returns whether `done` held; tests assert on it so that a hang becomes a failure.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace parrox::test
