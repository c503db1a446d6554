#include "game/player/AutoplayPlanner.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Quorvel {

namespace {

// A load gone under: how far it got and the lane it aims for, to pick the longest try when
// every line fails.
struct Loss {
    float z = -std::numeric_limits<float>::infinity();
    int aimLane = 0;
};

bool Overlaps(float aMin, float aMax, float bMin, float bMax) {
    return aMin < bMax && bMin < aMax;
}

}  // namespace

float AutoplayPlanner::LaneX(int lane) const {
    if (_settings.laneCount <= 1)
        return 0.0f;
    const float spacing = 2.0f * _settings.maxX / static_cast<float>(_settings.laneCount - 1);
    return -_settings.maxX + spacing * static_cast<float>(lane);
}

AutoplayPlanner::Plan AutoplayPlanner::Choose(const AutoplayState& state,
                                              const std::vector<AutoplayObstacle>& obstacles) {
    const AutoplaySettings& s = _settings;
    const int laneCount = std::max(1, s.laneCount);
    const float step = std::max(0.05f, s.stepLength);
    const float reach = std::min(s.lookAhead, s.endZ - state.z);

    int startLane = 0;
    for (int lane = 1; lane < laneCount; ++lane)
        if (std::fabs(LaneX(lane) - state.x) < std::fabs(LaneX(startLane) - state.x))
            startLane = lane;

    Plan plan;
    plan.targetX = LaneX(startLane);
    plan.axes = state.axes;
    plan.wood = state.wood;
    if (!(reach > 0.0f)) {
        plan.safe = true;
        return plan;
    }
    const int steps = static_cast<int>(std::ceil(reach / step));
    const float zEnd = state.z + static_cast<float>(steps) * step;
    // The lane the line is in a few steps on is what to steer for: the steering takes that long.
    const int aimStep = std::clamp(s.aimSteps, 0, steps - 1);

    // Each thing ahead acts on a line in one step only: a pickup in the step that holds its
    // middle, a tree or water in the step where the character reaches its front. Sorting them
    // into those steps (and the steps either side, against rounding) keeps a plan over the whole
    // level cheap.
    std::vector<std::vector<const AutoplayObstacle*>>& buckets = _buckets;
    if (buckets.size() < static_cast<size_t>(steps))
        buckets.resize(static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i)
        buckets[static_cast<size_t>(i)].clear();
    for (const AutoplayObstacle& o : obstacles) {
        if (!(o.zMax > state.z && o.zMin < zEnd))
            continue;
        const float at = o.kind == AutoplayObstacle::Kind::Axe ? 0.5f * (o.zMin + o.zMax) : o.zMin;
        const int i = static_cast<int>(std::floor((std::max(at, state.z) - state.z) / step));
        for (int j = std::max(0, i - 1); j <= std::min(steps - 1, i + 1); ++j)
            buckets[static_cast<size_t>(j)].push_back(&o);
    }

    std::vector<std::vector<Load>>& loads = _loads;
    std::vector<std::vector<Load>>& next = _next;
    loads.resize(static_cast<size_t>(laneCount));
    next.resize(static_cast<size_t>(laneCount));
    for (auto& lane : loads)
        lane.clear();
    loads[startLane].push_back({state.axes, state.wood, startLane});
    Loss loss;

    for (int i = 0; i < steps; ++i) {
        const float z0 = state.z + static_cast<float>(i) * step;
        const float z1 = z0 + step;
        const std::vector<const AutoplayObstacle*>& ahead = buckets[static_cast<size_t>(i)];
        for (auto& lane : next)
            lane.clear();
        for (int from = 0; from < laneCount; ++from) {
            if (loads[from].empty())
                continue;
            const int lo = std::max(0, from - s.laneChangePerStep);
            const int hi = std::min(laneCount - 1, from + s.laneChangePerStep);
            for (int to = lo; to <= hi; ++to) {
                // Moving between lanes sweeps the ground between them: what the sweep may
                // brush counts against the line, what it gains counts only when the lane
                // reached runs through it with room to spare.
                const float sweepMin = std::min(LaneX(from), LaneX(to)) - s.halfWidth - s.margin;
                const float sweepMax = std::max(LaneX(from), LaneX(to)) + s.halfWidth + s.margin;
                const float laneMin = LaneX(to) - s.halfWidth + s.margin;
                const float laneMax = LaneX(to) + s.halfWidth - s.margin;
                for (const Load& start : loads[from]) {
                    Load load = start;
                    if (i == aimStep)
                        load.aimLane = to;
                    bool lost = false;
                    for (const AutoplayObstacle* o : ahead) {
                        if (!Overlaps(sweepMin, sweepMax, o->xMin, o->xMax))
                            continue;
                        // A pickup is reached within the collector's reach around the body; a
                        // tree is chopped through when the body runs into its middle, not its
                        // edge, where it slides off.
                        const float x = LaneX(to);
                        const bool surely =
                            o->kind == AutoplayObstacle::Kind::Axe
                                ? Overlaps(laneMin, laneMax, o->xMin, o->xMax)
                                : x > o->xMin + s.treeCoreInset && x < o->xMax - s.treeCoreInset;
                        switch (o->kind) {
                            case AutoplayObstacle::Kind::Axe: {
                                // Counted once, in the step that holds its middle.
                                const float mid = std::max(0.5f * (o->zMin + o->zMax), state.z);
                                if (surely && mid >= z0 && mid < z1)
                                    ++load.axes;
                                break;
                            }
                            case AutoplayObstacle::Kind::Tree: {
                                // Met once, in the step the character reaches its front.
                                const float front = std::max(o->zMin, state.z);
                                if (!(front >= z0 && front < z1))
                                    break;
                                if (load.axes < o->pieces) {
                                    lost = true;
                                    break;
                                }
                                // A tree only brushed may take the axes without giving its wood.
                                load.axes -= o->pieces;
                                if (surely)
                                    load.wood += o->wood;
                                break;
                            }
                            case AutoplayObstacle::Kind::Water: {
                                // Met once, where the character reaches it: the bridge then takes
                                // wood up to the far end, and must get at least as far as the hop
                                // needs.
                                const float front = std::max(o->zMin, state.z);
                                if (!(front >= z0 && front < z1))
                                    break;
                                const float spacing = std::max(0.01f, s.plankSpacing);
                                const int need = static_cast<int>(
                                    std::ceil(std::max(0.0f, o->bridgeEnd - front) / spacing));
                                const int full = static_cast<int>(
                                    std::ceil(std::max(0.0f, o->zMax - front) / spacing));
                                if (load.wood < need) {
                                    lost = true;
                                    break;
                                }
                                load.wood -= std::min(load.wood, full);
                                break;
                            }
                        }
                        if (lost)
                            break;
                    }
                    if (lost) {
                        if (z0 > loss.z)
                            loss = {z0, load.aimLane};
                        continue;
                    }
                    next[to].push_back(load);
                }
            }
        }
        // Keep, per lane, the loads no other load beats on both counts; among equal loads the one
        // that starts nearest the current lane, so the steering does not wander.
        for (auto& lane : next) {
            std::sort(lane.begin(), lane.end(), [&](const Load& a, const Load& b) {
                if (a.axes != b.axes)
                    return a.axes > b.axes;
                if (a.wood != b.wood)
                    return a.wood > b.wood;
                return std::abs(a.aimLane - startLane) < std::abs(b.aimLane - startLane);
            });
            std::vector<Load>& kept = _kept;
            kept.clear();
            int bestWood = std::numeric_limits<int>::min();
            for (const Load& load : lane) {
                if (load.wood <= bestWood)
                    continue;
                bestWood = load.wood;
                kept.push_back(load);
            }
            lane.swap(kept);
        }
        loads.swap(next);
    }

    const Load* best = nullptr;
    int bestLane = startLane;
    auto score = [&](const Load& l) { return l.wood + s.woodPerAxe * l.axes; };
    // A line that reaches the finish short of the bonus bridge's need is no better than lost,
    // unless every line is.
    const bool atFinish = zEnd >= s.endZ;
    bool anyEnough = false;
    for (int lane = 0; lane < laneCount; ++lane)
        for (const Load& load : loads[lane])
            anyEnough = anyEnough || !atFinish || score(load) >= s.finishNeed;
    for (int lane = 0; lane < laneCount; ++lane) {
        for (const Load& load : loads[lane]) {
            if (anyEnough && atFinish && score(load) < s.finishNeed)
                continue;
            bool better = false;
            if (!best) {
                better = true;
            } else if (score(load) != score(*best)) {
                better = score(load) > score(*best);
            } else if (load.aimLane != best->aimLane) {
                better = std::abs(load.aimLane - startLane) < std::abs(best->aimLane - startLane);
            } else {
                // The same start either way: end nearer the middle of the track.
                better = std::fabs(LaneX(lane)) < std::fabs(LaneX(bestLane));
            }
            if (better) {
                best = &load;
                bestLane = lane;
            }
        }
    }
    if (!best) {
        plan.targetX = LaneX(loss.aimLane);
        plan.safe = false;
        return plan;
    }
    plan.targetX = LaneX(best->aimLane);
    plan.safe = anyEnough;
    plan.axes = best->axes;
    plan.wood = best->wood;
    return plan;
}

}  // namespace Quorvel
