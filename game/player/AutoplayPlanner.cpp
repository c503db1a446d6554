#include "game/player/AutoplayPlanner.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Quorvel {

namespace {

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

float AutoplayPlanner::SlideAt(float x, float speed, float limit, float t) {
    if (!(limit > 0.0f))
        return 0.0f;
    // Unfolded, the slide is a run along a line that the ends mirror back every 4 * limit.
    const float span = 4.0f * limit;
    float u = std::fmod(std::clamp(x, -limit, limit) + limit + speed * t, span);
    if (u < 0.0f)
        u += span;
    return (u <= 2.0f * limit ? u : span - u) - limit;
}

bool AutoplayPlanner::ChopsThrough(const AutoplayObstacle& tree, float x,
                                   std::span<const AutoplayObstacle* const> step, float z0,
                                   float z1, float fromZ) const {
    const AutoplaySettings& s = _settings;
    // Run into its middle, the body stays against it until it is chopped through.
    if (x > tree.xMin + s.treeCoreInset && x < tree.xMax - s.treeCoreInset)
        return true;
    // Against its edge the body slides off, unless another tree met at the same time holds it
    // from the other side, as in a wall: then the swings chop both.
    const bool treeOnRight = tree.xMin + tree.xMax > 2.0f * x;
    if (treeOnRight ? !(tree.xMin < x + s.halfWidth) : !(tree.xMax > x - s.halfWidth))
        return false;
    for (const AutoplayObstacle* other : step) {
        if (other == &tree || other->kind != AutoplayObstacle::Kind::Tree)
            continue;
        const float front = std::max(other->zMin, fromZ);
        if (!(front >= z0 && front < z1))
            continue;
        if (treeOnRight ? other->xMin + other->xMax < 2.0f * x && other->xMax > x - s.halfWidth
                        : other->xMin + other->xMax > 2.0f * x && other->xMin < x + s.halfWidth)
            return true;
    }
    return false;
}

bool AutoplayPlanner::Steadier(const Load& a, const Load& b) {
    if (a.turns != b.turns)
        return a.turns < b.turns;
    return a.turnSteps < b.turnSteps;
}

float AutoplayPlanner::Plan::XAt(float z) const {
    float x0 = startX;
    float z0 = startZ;
    for (int i = 0; i < pathSteps; ++i) {
        const float z1 = startZ + stepLength * static_cast<float>(i + 1);
        if (z < z1) {
            const float t = std::clamp((z - z0) / std::max(1e-6f, z1 - z0), 0.0f, 1.0f);
            return x0 + (pathX[static_cast<size_t>(i)] - x0) * t;
        }
        x0 = pathX[static_cast<size_t>(i)];
        z0 = z1;
    }
    return x0;
}

AutoplayPlanner::Plan AutoplayPlanner::Choose(const AutoplayState& state,
                                              const std::vector<AutoplayObstacle>& obstacles) {
    const AutoplaySettings& s = _settings;
    const int laneCount = std::clamp(s.laneCount, 1, 127);
    const float step = std::max(0.05f, s.stepLength);
    const float reach = std::min(s.lookAhead, s.endZ - state.z);

    int startLane = 0;
    for (int lane = 1; lane < laneCount; ++lane)
        if (std::fabs(LaneX(lane) - state.x) < std::fabs(LaneX(startLane) - state.x))
            startLane = lane;

    Plan plan;
    plan.targetX = LaneX(startLane);
    plan.startZ = state.z;
    plan.startX = state.x;
    plan.stepLength = step;
    plan.axes = state.axes;
    plan.wood = state.wood;
    if (!(reach > 0.0f)) {
        plan.safe = true;
        return plan;
    }
    const int steps = static_cast<int>(std::ceil(reach / step));
    const float zEnd = state.z + static_cast<float>(steps) * step;
    const int pathSteps = std::min(steps, kPathSteps);
    // The lane the line is in a few steps on is what to steer for: the steering takes that long.
    const int aimStep = std::clamp(s.aimSteps, 0, pathSteps - 1);

    // Each thing ahead acts on a line in a few steps only: a pickup in the step that holds its
    // middle, water in the step where the character reaches its front, a tree from there to its
    // back. Sorting them into those steps (and the steps either side, against rounding) keeps a
    // plan over the whole level cheap. The steps' lists lie one after another in one array, so
    // that replanning as the character moves on allocates nothing once the array has grown.
    auto stepAt = [&](float z) {
        return static_cast<int>(std::floor((std::max(z, state.z) - state.z) / step));
    };
    auto firstStep = [&](const AutoplayObstacle& o) {
        return std::max(
            0,
            stepAt(o.kind == AutoplayObstacle::Kind::Axe ? 0.5f * (o.zMin + o.zMax) : o.zMin) - 1);
    };
    auto lastStep = [&](const AutoplayObstacle& o) {
        const float at = o.kind == AutoplayObstacle::Kind::Axe    ? 0.5f * (o.zMin + o.zMax)
                         : o.kind == AutoplayObstacle::Kind::Tree ? o.zMax
                                                                  : o.zMin;
        return std::min(steps - 1, stepAt(at) + 1);
    };
    auto isAhead = [&](const AutoplayObstacle& o) { return o.zMax > state.z && o.zMin < zEnd; };
    std::vector<int>& starts = _stepStarts;
    std::vector<int>& fill = _stepFill;
    starts.assign(static_cast<size_t>(steps) + 1, 0);
    for (const AutoplayObstacle& o : obstacles) {
        if (!isAhead(o))
            continue;
        for (int j = firstStep(o); j <= lastStep(o); ++j)
            ++starts[static_cast<size_t>(j) + 1];
    }
    for (int i = 0; i < steps; ++i)
        starts[static_cast<size_t>(i) + 1] += starts[static_cast<size_t>(i)];
    fill.assign(starts.begin(), starts.end());
    _stepItems.resize(static_cast<size_t>(starts.back()));
    for (const AutoplayObstacle& o : obstacles) {
        if (!isAhead(o))
            continue;
        for (int j = firstStep(o); j <= lastStep(o); ++j)
            _stepItems[static_cast<size_t>(fill[static_cast<size_t>(j)]++)] = &o;
    }

    std::vector<std::vector<Load>>& loads = _loads;
    std::vector<std::vector<Load>>& next = _next;
    loads.resize(static_cast<size_t>(laneCount));
    next.resize(static_cast<size_t>(laneCount));
    for (auto& lane : loads)
        lane.clear();
    {
        Load start;
        start.axes = state.axes;
        start.wood = state.wood;
        start.lanes.fill(static_cast<std::int8_t>(startLane));
        loads[static_cast<size_t>(startLane)].push_back(start);
    }
    // A load gone under: how far it got and how, to follow the longest try when every line
    // fails.
    struct Loss {
        float z = -std::numeric_limits<float>::infinity();
        Load load;
    } loss;
    loss.load.lanes.fill(static_cast<std::int8_t>(startLane));

    // A pickup is taken when the character's middle runs close enough to its box.
    auto reaches = [&](int lane, const AutoplayObstacle& o) {
        const float x = LaneX(lane);
        return Overlaps(x - s.pickupReach, x + s.pickupReach, o.xMin, o.xMax);
    };

    for (int i = 0; i < steps; ++i) {
        const float z0 = state.z + static_cast<float>(i) * step;
        const float z1 = z0 + step;
        const std::span<const AutoplayObstacle* const> ahead(
            _stepItems.data() + starts[static_cast<size_t>(i)],
            static_cast<size_t>(starts[static_cast<size_t>(i) + 1] -
                                starts[static_cast<size_t>(i)]));
        for (auto& lane : next)
            lane.clear();
        for (int from = 0; from < laneCount; ++from) {
            if (loads[static_cast<size_t>(from)].empty())
                continue;
            const int lo = std::max(0, from - s.laneChangePerStep);
            const int hi = std::min(laneCount - 1, from + s.laneChangePerStep);
            for (int to = lo; to <= hi; ++to) {
                // Moving between lanes sweeps the ground between them: what the sweep may
                // brush counts against the line, what it gains counts only when the lane
                // reached runs through it with room to spare.
                const float sweepMin = std::min(LaneX(from), LaneX(to)) - s.halfWidth - s.margin;
                const float sweepMax = std::max(LaneX(from), LaneX(to)) + s.halfWidth + s.margin;
                for (const Load& start : loads[static_cast<size_t>(from)]) {
                    Load load = start;
                    if (i < kPathSteps)
                        load.lanes[static_cast<size_t>(i)] = static_cast<std::int8_t>(to);
                    if (to != from) {
                        ++load.turns;
                        load.turnSteps += i;
                    }
                    bool lost = false;
                    for (const AutoplayObstacle* o : ahead) {
                        if (!Overlaps(sweepMin, sweepMax, o->xMin, o->xMax))
                            continue;
                        switch (o->kind) {
                            case AutoplayObstacle::Kind::Axe: {
                                // Counted once, in the step that holds its middle.
                                const float mid = std::max(0.5f * (o->zMin + o->zMax), state.z);
                                if (mid >= z0 && mid < z1 && reaches(from, *o) && reaches(to, *o))
                                    ++load.axes;
                                break;
                            }
                            case AutoplayObstacle::Kind::Tree: {
                                // Met once, in the step the character reaches its front. Past
                                // that, a line that turns into its side takes blows it did not
                                // plan for; one that ran into it has chopped it down by then.
                                const float front = std::max(o->zMin, state.z);
                                if (front < z0 && z0 < o->zMax &&
                                    !Overlaps(LaneX(from) - s.halfWidth - s.margin,
                                              LaneX(from) + s.halfWidth + s.margin, o->xMin,
                                              o->xMax)) {
                                    lost = true;
                                    break;
                                }
                                if (!(front >= z0 && front < z1))
                                    break;
                                if (!s.chopTrees || load.axes < o->pieces) {
                                    lost = true;
                                    break;
                                }
                                // One only brushed may take the axes without giving its wood.
                                load.axes -= o->pieces;
                                if (ChopsThrough(*o, LaneX(to), ahead, z0, z1, state.z))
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
                        // Of the lines that get equally far, the steadiest: one that goes under
                        // anyway has no reason to weave into what it would rather keep clear of.
                        if (z0 > loss.z || (z0 == loss.z && Steadier(load, loss.load)))
                            loss = {z0, load};
                        continue;
                    }
                    next[static_cast<size_t>(to)].push_back(load);
                }
            }
        }
        // Keep, per lane, the loads no other load beats on both counts; among equal loads the one
        // that turns least, and turns early rather than at the last moment.
        for (auto& lane : next) {
            std::sort(lane.begin(), lane.end(), [](const Load& a, const Load& b) {
                if (a.axes != b.axes)
                    return a.axes > b.axes;
                if (a.wood != b.wood)
                    return a.wood > b.wood;
                return Steadier(a, b);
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
    // What a line brings to the bonus bridge: its wood and, at the finish line, its axes turned
    // into wood, all but the one in the hand, which is put away.
    auto score = [&](const Load& l) { return l.wood + s.woodPerAxe * std::max(0, l.axes - 1); };
    // A line that reaches the finish short of the bonus bridge's need is no better than lost,
    // unless every line is.
    const bool atFinish = zEnd >= s.endZ;
    bool anyEnough = false;
    for (int lane = 0; lane < laneCount; ++lane)
        for (const Load& load : loads[static_cast<size_t>(lane)])
            anyEnough = anyEnough || !atFinish || score(load) >= s.finishNeed;
    for (int lane = 0; lane < laneCount; ++lane) {
        for (const Load& load : loads[static_cast<size_t>(lane)]) {
            if (anyEnough && atFinish && score(load) < s.finishNeed)
                continue;
            bool better = false;
            if (!best) {
                better = true;
            } else if (s.hoardAxes && load.axes != best->axes) {
                better = load.axes > best->axes;
            } else if (score(load) != score(*best)) {
                better = score(load) > score(*best);
            } else if (Steadier(load, *best) || Steadier(*best, load)) {
                better = Steadier(load, *best);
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
    const Load& chosen = best ? *best : loss.load;
    plan.pathSteps = pathSteps;
    for (int i = 0; i < pathSteps; ++i)
        plan.pathX[static_cast<size_t>(i)] = LaneX(chosen.lanes[static_cast<size_t>(i)]);
    plan.targetX = plan.pathX[static_cast<size_t>(aimStep)];
    if (!best) {
        plan.safe = false;
        plan.lostAt = loss.z;
        return plan;
    }
    plan.safe = anyEnough;
    plan.axes = best->axes;
    plan.wood = best->wood;
    return plan;
}

}  // namespace Quorvel
