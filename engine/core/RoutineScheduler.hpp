#pragma once

#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/Routine.hpp"

namespace engine {

class Engine;
class MonoBehaviour;
class Object;

// The waiting routines of one engine: started by their behaviour (the first step runs inside
// the call), resumed by the frame in its routine phase and after rendering, ended when stopped,
// when they return, or when their object is deactivated or destroyed. A routine's frame is freed
// only by the sweep at the end of the frame, never while any routine may be running.
class RoutineScheduler {
public:
    explicit RoutineScheduler(Engine& engine);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    Coroutine Start(MonoBehaviour* owner, Routine routine);
    void Stop(const Coroutine& coroutine);
    void StopAllOf(const MonoBehaviour* owner);
    void StopEverything();
    void AdoptChild(Routine::Handle parent, Routine::Handle child);

    // Resumes those whose wait is over: the routine phase, or the end-of-frame pass.
    void Run(bool endOfFrame);
    // Frees the frames of routines that ended or were stopped.
    void Sweep();

    size_t runningCount() const;
    // No routine is kept (running, or ended and not yet swept): nothing to stop.
    bool empty() const { return routines_.empty(); }
    bool inEndOfFrame() const { return inEndOfFrame_; }

private:
    struct Record {
        Routine::Handle handle;
        MonoBehaviour* owner = nullptr;
        std::shared_ptr<bool> alive;
        Record* parent = nullptr;
    };
    void Resume(Record& record);
    void Kill(Record& record);
    // A record from the spares (or a new one) for `handle`, with a live flag.
    Record* NewRecord(Routine::Handle handle, MonoBehaviour* owner, Record* parent);

    Engine& engine_;
    std::vector<std::unique_ptr<Record>> routines_;
    // Records of routines that ended, for the next ones; each keeps its flag when no
    // Coroutine handle still reads it.
    std::vector<std::unique_ptr<Record>> spare_;
    bool inEndOfFrame_ = false;
};

}  // namespace engine
