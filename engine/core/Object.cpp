#include "engine/core/Object.hpp"

#include <atomic>
#include <cstdio>

#include "engine/core/Log.hpp"

namespace engine {

static std::atomic<int> g_nextId{1};

Object::Object() : handle_(std::make_shared<ObjectHandle>()), id_(g_nextId++) {
    handle_->object = this;
}

Object::~Object() {
    handle_->object = nullptr;
}

static CoreLogSink& Sink() {
    static CoreLogSink sink;
    return sink;
}

void SetCoreLogSink(CoreLogSink sink) {
    Sink() = std::move(sink);
}

void CoreLog(LogLevel level, const std::string& message) {
    if (Sink()) {
        Sink()(level, message);
        return;
    }
    const char* tag = level == LogLevel::Info      ? "info"
                      : level == LogLevel::Warning ? "warning"
                                                   : "error";
    std::fprintf(stderr, "[%s] %s\n", tag, message.c_str());
}

}  // namespace engine
