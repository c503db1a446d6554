/*
 * Gives objects process-wide ids and shared handles through which a Ref learns of their
 * destruction, and sends core log messages to the installed sink or stderr.
 */
#include "engine/core/Object.hpp"

#include <atomic>
#include <cstdio>

#include "engine/core/Log.hpp"

namespace engine {

static std::atomic<int> g_nextId{1};

Object::Object() : id_(g_nextId++) {}

Object::~Object() {
    // This base destructor runs last, so Refs still resolve while derived destructors run.
    if (handle_)
        handle_->object = nullptr;
}

void Object::MakeHandle() const {
    handle_ = std::make_shared<ObjectHandle>();
    handle_->object = const_cast<Object*>(this);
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
