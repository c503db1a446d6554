#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.hpp"
#include "engine/tween/Tween.hpp"

namespace engine {
class Engine;
}

namespace engine::tween {

// The tweens of one engine: a pool of records reused after kills, so that a steady frame
// allocates nothing. Handles name a record by index and generation.
class TweenWorld : public std::enable_shared_from_this<TweenWorld> {
public:
    static constexpr uint32_t kNone = 0xffffffffu;

    enum class Kind : uint8_t { Tweener, Sequence };
    enum class Value : uint8_t { None, Float, Double, Vector, Color, Rotation };

    struct Child {
        uint32_t index = kNone;  // a nested tween, or kNone for a callback
        TweenCallback callback;
        double start = 0.0;
        double span = 0.0;
        bool fired = false;  // callback: run in this loop; tween: completed in this loop
    };

    struct Record {
        uint32_t gen = 1;
        bool alive = false;
        Kind kind = Kind::Tweener;
        Value value = Value::None;
        Ease ease = kDefaultEase;
        LoopType loopType = LoopType::Restart;
        UpdateType updateType = UpdateType::Normal;
        bool ignoreTimeScale = false;
        bool autoKill = true;
        bool playing = true;
        bool started = false;
        bool explicitStart = false;
        bool complete = false;
        int loops = 1;
        double duration = 0.0;
        double delay = 0.0;
        double delayLeft = 0.0;
        double position = 0.0;
        int createdFrame = 0;
        uint64_t createdManualPass = 0;
        uint32_t parent = kNone;
        const void* target = nullptr;

        double from[4] = {};
        double to[4] = {};
        std::function<float()> getFloat;
        std::function<void(float)> setFloat;
        std::function<double()> getDouble;
        std::function<void(double)> setDouble;
        std::function<Vector3()> getVector;
        std::function<void(Vector3)> setVector;
        std::function<engine::Color()> getColor;
        std::function<void(engine::Color)> setColor;
        std::function<Quaternion()> getRotation;
        std::function<void(Quaternion)> setRotation;
        TweenCallback onStart;
        TweenCallback onUpdate;
        TweenCallback onComplete;

        // Sequences: children sorted by start time, insertion order kept among equals.
        std::vector<Child> children;
        double lastInsert = 0.0;
        int loop = 0;           // the loop being played
        double timeline = 0.0;  // where the children were last put
    };

    TweenWorld() = default;
    TweenWorld(const TweenWorld&) = delete;
    TweenWorld& operator=(const TweenWorld&) = delete;

    // The frame counter of the engine the world belongs to, for the rule that a tween made during
    // a frame first advances in the next frame's tween phase.
    void SetFrameSource(const int* frameCount) { frameCount_ = frameCount; }

    Record* Get(uint32_t index, uint32_t gen);
    // A new tween; the caller fills in its value.
    Tween CreateTweener(Value value, double duration);
    Sequence CreateSequence();

    void Advance(UpdateType type, float dt, float unscaledDt);
    void OnObjectDestroyed(const Object* object);

    // Operations behind the handles.
    void Kill(uint32_t index, bool complete);
    void Complete(uint32_t index);
    void Restart(uint32_t index);
    void ChangeValues(uint32_t index, const double* from, const double* to, double duration);
    bool AddChild(uint32_t sequence, double time, uint32_t tween, TweenCallback callback);
    void AppendInterval(uint32_t sequence, double seconds);
    void PrependInterval(uint32_t sequence, double seconds);
    // The record behind a handle, with the world kept alive in `keep`; null for a dead handle.
    static Record* Resolve(const Tween& tween, std::shared_ptr<TweenWorld>& keep);
    static uint32_t IndexOf(const Tween& tween) { return tween.index_; }
    double LastInsert(uint32_t sequence) const { return records_[sequence]->lastInsert; }
    double TotalDuration(const Record& r) const;
    int KillTweensOf(const void* target, bool complete);
    int KillAll(bool complete);
    int ActiveCount() const;

private:
    struct PassScope;

    uint32_t Allocate(Kind kind);
    Tween Handle(uint32_t index);
    void Free(uint32_t index);
    void FlushFree();
    void StepRoot(uint32_t index, double dt);
    // Puts a record at `position` (time since its start, over all loops); fires callbacks.
    // Returns false when the record was killed meanwhile.
    bool Goto(uint32_t index, double position);
    bool GotoTweener(Record& r, uint32_t index, double position);
    bool GotoSequence(uint32_t index, double position);
    bool RenderSequence(uint32_t index, double local);
    void Rewind(uint32_t index);
    bool StartValues(Record& r, uint32_t index);
    void Apply(Record& r, float eased, double increment);
    bool FinishRoot(uint32_t index);
    bool Holds(uint32_t index, const void* target) const;
    bool AliveAs(uint32_t index, uint32_t gen) const {
        return records_[index]->alive && records_[index]->gen == gen;
    }
    int CurrentFrame() const { return frameCount_ ? *frameCount_ : 0; }

    std::vector<std::unique_ptr<Record>> records_;
    std::vector<uint32_t> free_;           // freed tweeners
    std::vector<uint32_t> freeSequences_;  // freed sequences, which keep room for children
    std::vector<uint32_t> pendingFree_;
    std::vector<uint32_t> roots_;
    bool rootsDirty_ = false;
    int passDepth_ = 0;
    uint64_t manualPass_ = 0;
    const int* frameCount_ = nullptr;
};

// Plugs the tweens of an engine into its frame: the normal ones advance in the tween phase, and
// a destroyed target kills its tweens. Added on demand by the first tween of an engine.
class TweenSystem final : public EngineSystem {
public:
    TweenSystem();
    ~TweenSystem() override;

    void OnTweens(float dt, float unscaledDt) override;
    void OnObjectDestroyed(Object* object) override;

    TweenWorld& world() { return *world_; }
    const std::shared_ptr<TweenWorld>& shared() const { return world_; }

private:
    std::shared_ptr<TweenWorld> world_;
};

// The current engine's tweens.
TweenWorld& CurrentWorld();

}  // namespace engine::tween
