#pragma once

#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// The engine core's own messages (a routine started on an inactive object, a template that cannot
// be copied...). The development log installs itself here; until then they go to stderr.
using CoreLogSink = std::function<void(LogLevel, const std::string&)>;
void SetCoreLogSink(CoreLogSink sink);
void CoreLog(LogLevel level, const std::string& message);

}  // namespace engine
