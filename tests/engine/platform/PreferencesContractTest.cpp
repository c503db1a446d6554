// The behaviour every preferences store shares, run against each implementation, plus the
// PlayerPrefs facade.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>

#include "TestFiles.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/platform/FilePreferences.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/Preferences.hpp"

namespace {

using engine::PreferencesStore;
using platform_test::TempDir;

// Name becomes the last part of the test name through the generator below. Make gets the test's
// folder so that a store on disk can put its file there; the memory store ignores it.
struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<PreferencesStore>(const TempDir&)> make;
};

// Each TEST_P below runs once for each StoreKind, with a new folder, log and store each time, so
// no key or warning carries over from one test to the next.
class PreferencesContract : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { store = GetParam().make(dir); }

    TempDir dir;
    engine::LogCapture log;
    // Declared last and so destroyed first, while the folder and the log capture still exist.
    std::unique_ptr<PreferencesStore> store;
};

TEST_P(PreferencesContract, ReadsBackWhatWasSetWithItsType) {
    store->SetInt("CurrentLevel", 3);
    // The two ends of the int range show that nothing passes through a float, which cannot hold
    // INT_MAX exactly.
    store->SetInt("Lowest", INT_MIN);
    store->SetInt("Highest", INT_MAX);
    store->SetString("FirstRunDate", "12/23/26 10:46:00");
    store->SetString("Empty", "");
    store->SetString("Unicode", "Día 1 — 日本 \"quoted\"\n");
    // Compared exactly below, so the full double has to survive. A detour through float would
    // change 0.1 and flush -1e-300 to zero.
    store->SetFloat("Volume", 0.1);
    store->SetFloat("Tiny", -1e-300);

    EXPECT_EQ(store->GetInt("CurrentLevel"), 3);
    EXPECT_EQ(store->GetInt("Lowest"), INT_MIN);
    EXPECT_EQ(store->GetInt("Highest"), INT_MAX);
    EXPECT_EQ(store->GetString("FirstRunDate"), "12/23/26 10:46:00");
    // The non-empty default tells a stored empty string from a missing key, which would give
    // "default".
    EXPECT_EQ(store->GetString("Empty", "default"), "");
    EXPECT_TRUE(store->HasKey("Empty"));
    EXPECT_EQ(store->GetString("Unicode"), "Día 1 — 日本 \"quoted\"\n");
    EXPECT_EQ(store->GetFloat("Volume"), 0.1);
    EXPECT_EQ(store->GetFloat("Tiny"), -1e-300);
    EXPECT_TRUE(log.Entries().empty());
}

// Numbers cross between integers and floats where no value is lost.
TEST_P(PreferencesContract, WholeFloatsReadAsIntegersAndIntegersAsFloats) {
    store->SetFloat("CurrentLevel", 2.0);
    store->SetInt("Count", 7);
    store->SetFloat("Half", 2.5);
    // A whole number, but above INT_MAX (2147483647), so reading it as an integer has to give the
    // default.
    store->SetFloat("Huge", 3e9);

    EXPECT_EQ(store->GetInt("CurrentLevel"), 2);
    EXPECT_EQ(store->GetFloat("Count"), 7.0);
    // Checked before the two reads below, which do warn.
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(store->GetInt("Half", -1), -1);
    EXPECT_EQ(store->GetInt("Huge", -1), -1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "'Half'"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "'Huge'"));
}

TEST_P(PreferencesContract, AValueNoFileCanHoldIsRefusedWithAWarning) {
    store->SetFloat("Volume", 0.5);
    // NaN and both infinities. Each is dropped with one warning and leaves the 0.5 stored before
    // it in place.
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        store->SetFloat("Volume", bad);
        EXPECT_EQ(store->GetFloat("Volume"), 0.5);
    }
    EXPECT_EQ(log.Messages(engine::LogLevel::Warning).size(), 3u);
}

TEST_P(PreferencesContract, MissingKeysAndWrongTypesGiveTheDefault) {
    // Zero is also the built-in default of GetInt, so the later read passes 1 as its default to
    // prove that the 0 really is stored.
    store->SetInt("IsVibrationOn", 0);
    store->SetString("FirstRunDate", "7");

    EXPECT_EQ(store->GetInt("Absent"), 0);
    EXPECT_EQ(store->GetInt("Absent", 1), 1);
    EXPECT_EQ(store->GetString("Absent"), "");
    EXPECT_EQ(store->GetString("Absent", "x"), "x");
    // A string that looks like a number is still a string, and the other way round.
    EXPECT_EQ(store->GetInt("FirstRunDate", -1), -1);
    EXPECT_EQ(store->GetString("IsVibrationOn", "none"), "none");
    // The stored value survives a read of the wrong type.
    EXPECT_EQ(store->GetInt("IsVibrationOn", 1), 0);
    EXPECT_FALSE(store->HasKey("Absent"));
    // Missing keys are normal; a wrong type means the game and its saved data disagree.
    const auto warnings = log.Messages(engine::LogLevel::Warning);
    // An ASSERT, because the lines below index both entries. The warnings come in the order of the
    // reads: first the string read as an integer, then the integer read as a string.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("'FirstRunDate' holds a string"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("'IsVibrationOn' holds an integer"), std::string::npos)
        << warnings[1];
}

TEST_P(PreferencesContract, SettingTheOtherTypeReplacesTheValue) {
    store->SetInt("Key", 5);
    store->SetString("Key", "five");
    // A key has one value of one type. Had the 5 been kept beside the string, this would return 5
    // instead of -1.
    EXPECT_EQ(store->GetInt("Key", -1), -1);
    EXPECT_EQ(store->GetString("Key"), "five");

    store->SetInt("Key", 6);
    EXPECT_EQ(store->GetInt("Key"), 6);
    EXPECT_EQ(store->GetString("Key", "gone"), "gone");
}

TEST_P(PreferencesContract, DeleteKeyAndDeleteAll) {
    store->SetInt("A", 1);
    store->SetString("B", "b");
    store->SetInt("C", 3);

    store->DeleteKey("A");
    // Deleting a key that was never set does nothing, and B must still be there afterwards.
    store->DeleteKey("NeverSet");
    EXPECT_FALSE(store->HasKey("A"));
    EXPECT_EQ(store->GetInt("A", 9), 9);
    EXPECT_TRUE(store->HasKey("B"));

    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("B"));
    EXPECT_FALSE(store->HasKey("C"));

    // The store stays usable after DeleteAll, also for a key deleted earlier.
    store->SetInt("A", 2);
    EXPECT_EQ(store->GetInt("A"), 2);
}

TEST_P(PreferencesContract, NormalUseLogsNothing) {
    store->SetInt("A", 1);
    store->GetInt("A");
    store->GetString("Missing");
    store->DeleteKey("A");
    EXPECT_TRUE(log.Entries().empty());
}

// To hold another store to the same contract, add a StoreKind here. gtest needs the names to be
// unique and made of letters, digits and underscores, as they end up in test names such as
// Stores/PreferencesContract.DeleteKeyAndDeleteAll/File.
INSTANTIATE_TEST_SUITE_P(
    Stores, PreferencesContract,
    testing::Values(
        StoreKind{"Memory",
                  [](const TempDir&) { return std::make_unique<engine::MemoryPreferences>(); }},
        StoreKind{"File",
                  [](const TempDir& dir) {
                      return std::make_unique<engine::FilePreferences>(dir / "prefs.json");
                  }}),
    [](const testing::TestParamInfo<StoreKind>& kind) { return std::string(kind.param.name); });

class PlayerPrefsTest : public testing::Test {
protected:
    // The facade's store is static and outlives a test, so it is reset here to keep one test's
    // values out of the next.
    void TearDown() override { engine::PlayerPrefs::SetStore(nullptr); }
};

TEST_F(PlayerPrefsTest, StartsWithAnEmptyMemoryStore) {
    engine::PlayerPrefs::SetStore(nullptr);
    // A dynamic_cast on a pointer gives null for another kind of store, so a mismatch fails the
    // check instead of throwing.
    EXPECT_NE(dynamic_cast<engine::MemoryPreferences*>(&engine::PlayerPrefs::Store()), nullptr);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("CurrentLevel"));
    engine::PlayerPrefs::SetInt("CurrentLevel", 4);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("CurrentLevel"), 4);
}

TEST_F(PlayerPrefsTest, ForwardsEveryCallToTheStoreThatWasSet) {
    // The test keeps its own reference, so values can be written on one side of the facade and
    // read on the other.
    auto store = std::make_shared<engine::MemoryPreferences>();
    store->SetInt("Existing", 1);
    engine::PlayerPrefs::SetStore(store);

    EXPECT_EQ(engine::PlayerPrefs::GetInt("Existing"), 1);
    engine::PlayerPrefs::SetString("FirstRunDate", "d");
    engine::PlayerPrefs::SetInt("IsVibrationOn", 0);
    EXPECT_EQ(store->GetString("FirstRunDate"), "d");
    EXPECT_EQ(engine::PlayerPrefs::GetString("FirstRunDate"), "d");
    EXPECT_EQ(store->GetInt("IsVibrationOn", 1), 0);

    engine::PlayerPrefs::DeleteKey("Existing");
    EXPECT_FALSE(store->HasKey("Existing"));
    engine::PlayerPrefs::DeleteAll();
    EXPECT_TRUE(store->Entries().empty());
}

TEST_F(PlayerPrefsTest, ResettingTheStoreForgetsTheOldOne) {
    auto store = std::make_shared<engine::MemoryPreferences>();
    engine::PlayerPrefs::SetStore(store);
    engine::PlayerPrefs::SetInt("CurrentLevel", 2);

    engine::PlayerPrefs::SetStore(nullptr);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("CurrentLevel"));
    engine::PlayerPrefs::SetInt("CurrentLevel", 7);
    // The 7 went to the replacement store; the old one, still held here, keeps its 2.
    EXPECT_EQ(store->GetInt("CurrentLevel"), 2);
}

}  // namespace
