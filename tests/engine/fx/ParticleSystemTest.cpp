#include <gtest/gtest.h>

#include "engine/fx/FxSystem.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "tests/support/EngineFixture.hpp"

namespace engine {
namespace {

class ParticleTest : public testing::EngineFixture {
protected:
    ParticleTest() { RegisterFxTypes(); }

    // A one-second effect: a burst of 10 at the start and 5 more at 0.5 s, particles living 0.3 s.
    ParticleSystem* MakeBurstEffect(GameObject* on = nullptr) {
        auto* p = (on ? on : Make("Effect"))->AddComponent<ParticleSystem>();
        p->duration = 1.0f;
        p->startLifetime = {0.3f, 0.3f};
        p->bursts = {{0.5f, 5}, {0.0f, 10}};
        return p;
    }
};

TEST_F(ParticleTest, NothingPlaysUntilPlay) {
    ParticleSystem* p = MakeBurstEffect();
    Step(10);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->particleCount(), 0);
}

TEST_F(ParticleTest, PlayFiresBurstsOnScheduleAndEndsAfterDuration) {
    ParticleSystem* p = MakeBurstEffect();
    p->Play();
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(p->particleCount(), 10) << "the burst at 0 goes out with Play";
    Step(20, 0.02f);  // 0.4 s: the first burst has died out, the second not yet due
    EXPECT_EQ(p->particleCount(), 0);
    Step(6, 0.02f);  // 0.52 s
    EXPECT_EQ(p->particleCount(), 5);
    Step(30, 0.02f);  // past the duration, everything dead
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->isStopped());
}

TEST_F(ParticleTest, PlayAgainRestartsFromTheBeginning) {
    ParticleSystem* p = MakeBurstEffect();
    p->startLifetime = {5.0f, 5.0f};
    p->Play();
    Step(30, 0.02f);  // 0.6 s: both bursts out
    EXPECT_EQ(p->particleCount(), 15);
    // The game stops and plays again for each axe exchanged: every Play is a fresh start.
    p->Stop();
    p->Play();
    EXPECT_NEAR(p->time(), 0.0f, 1e-6f);
    EXPECT_EQ(p->particleCount(), 25) << "the start burst fires again; living particles stay";
    Step(30, 0.02f);
    EXPECT_EQ(p->particleCount(), 30) << "and so does the later one";
    // Play while still playing restarts as well.
    p->Play();
    EXPECT_EQ(p->particleCount(), 40);
}

TEST_F(ParticleTest, StopEndsEmissionAndClearRemovesParticles) {
    ParticleSystem* p = Make("Fountain")->AddComponent<ParticleSystem>();
    p->looping = true;
    p->emissionRate = 50.0f;
    p->startLifetime = {1.0f, 1.0f};
    p->Play();
    Step(25, 0.02f);  // 0.5 s at 50 per second
    EXPECT_NEAR(p->particleCount(), 25, 1);
    p->Stop();
    EXPECT_FALSE(p->isPlaying());
    EXPECT_FALSE(p->isEmitting());
    const int left = p->particleCount();
    EXPECT_GT(left, 0) << "stopping lets the living particles fly on";
    Step(5, 0.02f);
    EXPECT_EQ(p->particleCount(), left);
    Step(60, 0.02f);
    EXPECT_EQ(p->particleCount(), 0);

    p->Play();
    Step(10, 0.02f);
    ASSERT_GT(p->particleCount(), 0);
    p->Clear();
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_TRUE(p->isPlaying()) << "clearing does not stop the effect";
    Step(10, 0.02f);
    EXPECT_GT(p->particleCount(), 0);
    p->Stop(/*clear=*/true);
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_TRUE(p->isStopped());
}

TEST_F(ParticleTest, PlayStopAndClearReachChildEffects) {
    GameObject* root = Make("Sparkles");
    ParticleSystem* parent = MakeBurstEffect(root);
    ParticleSystem* child = MakeBurstEffect(Make("Glow", root->transform()));
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    EXPECT_EQ(child->particleCount(), 10);
    parent->Clear();
    EXPECT_EQ(child->particleCount(), 0);
    parent->Stop();
    EXPECT_FALSE(child->isPlaying());
    parent->Play(/*withChildren=*/false);
    EXPECT_FALSE(child->isPlaying());
}

TEST_F(ParticleTest, PlayReachesEveryEffectDownTheWholeTree) {
    // Two effects on one child and one on a grandchild below a child without any.
    GameObject* root = Make("Sparkles");
    ParticleSystem* parent = MakeBurstEffect(root);
    GameObject* glow = Make("Glow", root->transform());
    ParticleSystem* glowA = MakeBurstEffect(glow);
    ParticleSystem* glowB = MakeBurstEffect(glow);
    GameObject* holder = Make("Holder", root->transform());
    ParticleSystem* deep = MakeBurstEffect(Make("Dust", holder->transform()));
    parent->Play();
    for (ParticleSystem* p : {glowA, glowB, deep}) {
        EXPECT_TRUE(p->isPlaying());
        EXPECT_EQ(p->particleCount(), 10);
    }
    parent->Stop(/*clear=*/true);
    for (ParticleSystem* p : {glowA, glowB, deep}) {
        EXPECT_FALSE(p->isPlaying());
        EXPECT_EQ(p->particleCount(), 0);
    }
}

TEST_F(ParticleTest, PlayLeavesAnEffectOnAnInactiveObjectAlone) {
    // Played while switched off, an effect would otherwise keep a burst frozen at its start and
    // show it out of nowhere whenever its object is switched on again.
    GameObject* root = Make("Sparkles");
    ParticleSystem* parent = MakeBurstEffect(root);
    GameObject* glow = Make("Glow", root->transform());
    ParticleSystem* child = MakeBurstEffect(glow);
    glow->SetActive(false);
    parent->Play();
    EXPECT_TRUE(parent->isPlaying());
    EXPECT_FALSE(child->isPlaying());
    EXPECT_EQ(child->particleCount(), 0);
    Step(60, 0.02f);
    glow->SetActive(true);
    EXPECT_FALSE(child->isPlaying());
    EXPECT_EQ(child->particleCount(), 0);
    child->Play();
    EXPECT_EQ(child->particleCount(), 10) << "once on, it plays as usual";
}

TEST_F(ParticleTest, AHugeEmissionRateFillsUpToTheCap) {
    ParticleSystem* p = Make("Fountain")->AddComponent<ParticleSystem>();
    p->looping = true;
    p->emissionRate = 1e12f;
    p->maxParticles = 50;
    p->startLifetime = {0.05f, 0.05f};
    p->Play();
    Step();
    EXPECT_EQ(p->particleCount(), 50);
    Step(5);  // the first ones have died and been replaced
    EXPECT_EQ(p->particleCount(), 50);
}

TEST_F(ParticleTest, ParticlesMoveAgeAndFadeInWorldSpace) {
    GameObject* o = Make("Effect");
    o->transform()->SetPosition({0, 10, 0});
    auto* p = o->AddComponent<ParticleSystem>();
    p->startSpeed = {2.0f, 2.0f};
    p->startLifetime = {1.0f, 1.0f};
    p->startColor = Color(1, 1, 1, 1);
    p->endColor = Color(1, 1, 1, 0);
    p->startSize = {0.2f, 0.2f};
    p->endSizeScale = 0.0f;
    p->bursts = {{0.0f, 20}};
    p->maxParticles = 8;
    p->Play();
    ASSERT_EQ(p->particleCount(), 8) << "the cap holds";
    for (const Particle& q : p->particles())
        EXPECT_TRUE(Vector3::Approximately(q.position, {0, 10, 0}));
    // The emitter moving away leaves world-space particles where they fly.
    o->transform()->SetPosition({100, 0, 0});
    Step(25, 0.02f);  // 0.5 s
    for (const Particle& q : p->particles()) {
        EXPECT_NEAR(Vector3::Distance(q.position, {0, 10, 0}), 1.0f, 0.05f);
        EXPECT_NEAR(q.color.a, 0.5f, 0.03f);
        EXPECT_NEAR(q.size, 0.1f, 0.01f);
    }
}

TEST_F(ParticleTest, AnInactiveEffectIsNotSimulatedAndLosesItsParticles) {
    GameObject* o = Make("Effect");
    ParticleSystem* p = MakeBurstEffect(o);
    p->Play();
    o->SetActive(false);
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_FALSE(p->isPlaying());
    o->SetActive(true);
    Step(40, 0.02f);
    EXPECT_EQ(p->particleCount(), 0);
}

}  // namespace
}  // namespace engine
