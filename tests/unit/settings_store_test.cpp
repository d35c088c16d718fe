/*
 * Runs the settings store against real files in a temporary folder. ensureLocalSettings creates or
 * repairs the file, readSettings fills gaps in the record it returns without writing, and update
 * changes the stored record through a callback. Most tests write the file directly and then ask
 * the store, so they also require that no read answers from an older state. Two values come from
 * outside the file: autoLaunch follows the launch agent's file, and the defaults for the last
 * selection come from a callback.
 */
#include "config/settings_store.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace lumox {
namespace {

using lumox::testing::readText;
using lumox::testing::TempFolder;
using lumox::testing::writeText;

class SettingsStoreTest : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in the order of declaration, and the
    // paths and the store are built from this folder. Each test gets a new fixture and so starts
    // without a settings file.
    TempFolder folder;
    std::filesystem::path settingsFile = folder / "lumox-local.json";
    std::filesystem::path launchAgent = folder / "LaunchAgents" / "com.lumox.native.plist";
    RememberedSelection remembered{"SELECT", ""};
    // The callback reads remembered at the time of the call, so a test can assign a new selection
    // without building another store.
    SettingsStore store{settingsFile, launchAgent, [this] { return remembered; }};

    // Reads the file past the store, to show what was really written and not what a read would
    // fill in.
    Json fileRecord() const { return Json::parse(readText(settingsFile)); }
};

const Json firstStartRecord = Json::parse(R"({"tun": false, "apiBase": "", "mode": "rule", "autoLaunch": false,
    "proxyEnabled": false, "lastSelectedProxyGroup": "SELECT", "lastSelectedProxyName": ""})");

TEST_F(SettingsStoreTest, FirstStartWritesTheSevenDefaultsPrettyAndSorted) {
    store.ensureLocalSettings();
    EXPECT_EQ(fileRecord(), firstStartRecord);
    const std::string text = readText(settingsFile);
    EXPECT_LT(text.find("\"apiBase\""), text.find("\"tun\""));
    // The space before the colon is part of the format; the JSON library's own indented dump
    // writes none there.
    EXPECT_NE(text.find("\n  \"mode\" : \"rule\""), std::string::npos) << text;
}

TEST_F(SettingsStoreTest, RepairsAPartialRecordAndKeepsForeignKeys) {
    writeText(settingsFile, R"({"mode": "global mode", "tun": true, "theme": {"dark": 1}})");
    store.ensureLocalSettings();
    Json expected = firstStartRecord;
    // "global mode" is cleaned to "global" and does not fall back to "rule".
    expected["mode"] = "global";
    expected["tun"] = true;
    expected["theme"] = Json{{"dark", 1}};
    EXPECT_EQ(fileRecord(), expected);
    EXPECT_EQ(store.readSettings(), expected);

    store.update([](Json& settings) { settings["proxyEnabled"] = true; });
    EXPECT_EQ(fileRecord()["theme"], expected["theme"]);
}

TEST_F(SettingsStoreTest, CorruptFilesReadAsDefaultsAndAreReplacedAtStart) {
    // Valid JSON that is no object, broken JSON and an empty file are treated alike.
    for (const char* content : {"[1, 2]", "not json {", ""}) {
        writeText(settingsFile, content);
        EXPECT_EQ(store.readSettings(), firstStartRecord) << content;
        store.ensureLocalSettings();
        EXPECT_EQ(fileRecord(), firstStartRecord) << content;
    }
}

TEST_F(SettingsStoreTest, AutoLaunchAlwaysFollowsTheLaunchEntry) {
    Json stored = firstStartRecord;
    // The file claims true while no launch agent exists, so both the read and the repaired file
    // must say false.
    stored["autoLaunch"] = true;
    writeText(settingsFile, stored.dump());
    EXPECT_FALSE(store.readSettings()["autoLaunch"].get<bool>());
    store.ensureLocalSettings();
    EXPECT_FALSE(fileRecord()["autoLaunch"].get<bool>());

    // The file's presence is enough, whatever it holds, and the next read sees it without another
    // ensureLocalSettings.
    writeText(launchAgent, "<plist/>");
    EXPECT_TRUE(store.readSettings()["autoLaunch"].get<bool>());
    EXPECT_TRUE(store.isAutoLaunchEnabled());
}

TEST_F(SettingsStoreTest, ACompleteFileIsNotRewritten) {
    // The dump is compact, not in the store's own layout, so this also shows that layout alone is
    // no reason to rewrite.
    writeText(settingsFile, firstStartRecord.dump());
    // Dated an hour back, so a rewrite shows whatever the clock's granularity.
    const auto before = std::filesystem::last_write_time(settingsFile) - std::chrono::hours(1);
    std::filesystem::last_write_time(settingsFile, before);
    const std::string bytes = readText(settingsFile);
    store.ensureLocalSettings();
    EXPECT_EQ(readText(settingsFile), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(settingsFile), before);
}

TEST_F(SettingsStoreTest, ReadersInterpretTunAndModeStrictly) {
    struct Case {
        const char* record;
        bool tun;
        const char* mode;
    };
    // The text "true" does not switch tun on, but the number 1 does. Mode ignores case, and an
    // unknown word, a number or null reads as "rule".
    const Case cases[] = {
        {R"({"tun": "true", "mode": "DIRECT"})", false, "direct"},
        {R"({"tun": 1, "mode": "sideways"})", true, "rule"},
        {R"({"tun": true, "mode": 3})", true, "rule"},
        {R"({"tun": null, "mode": null})", false, "rule"},
    };
    for (const auto& c : cases) {
        writeText(settingsFile, c.record);
        EXPECT_EQ(store.readTunSetting(), c.tun) << c.record;
        EXPECT_EQ(store.readModeSetting(), c.mode) << c.record;
        EXPECT_EQ(store.readSettings()["mode"], c.mode) << c.record;
    }
    // A key present with null is left alone by the reader.
    writeText(settingsFile, R"({"apiBase": null})");
    EXPECT_TRUE(store.readSettings()["apiBase"].is_null());
}

TEST_F(SettingsStoreTest, DefaultsFollowTheRememberedSelection) {
    remembered = {"", "HK 01"};
    const Json defaults = store.defaultSettings();
    // An empty group falls back to "SELECT", while the name is taken as remembered.
    EXPECT_EQ(defaults["lastSelectedProxyGroup"], "SELECT");
    EXPECT_EQ(defaults["lastSelectedProxyName"], "HK 01");
}

TEST_F(SettingsStoreTest, AFileLackingAnyOneSettingReadsWithItsDefault) {
    remembered = {"Proxies", "HK 01"};
    const Json defaults = store.defaultSettings();
    // Apart from autoLaunch, each stored value differs from its default, so a default put under
    // the wrong key would show.
    Json stored = firstStartRecord;
    stored["tun"] = true;
    stored["apiBase"] = "https://panel.example";
    stored["mode"] = "global";
    stored["proxyEnabled"] = true;
    stored["lastSelectedProxyGroup"] = "Auto";
    stored["lastSelectedProxyName"] = "JP 02";
    for (const auto& [key, value] : defaults.items()) {
        Json lacking = stored;
        lacking.erase(key);
        writeText(settingsFile, lacking.dump());
        Json expected = stored;
        expected[key] = value;
        // Holds for whichever key was erased, since there is no launch agent.
        expected["autoLaunch"] = false;
        EXPECT_EQ(store.readSettings(), expected) << key;
    }
}

TEST_F(SettingsStoreTest, EveryReadSeesTheFileAsItIsNow) {
    Json stored = firstStartRecord;
    // The names are equally long and the writes follow each other quickly, so neither file size
    // nor a coarse time stamp could tell a cache that the file has changed.
    for (const char* name : {"HK 01", "HK 02", "HK 01"}) {
        stored["lastSelectedProxyName"] = name;
        writeText(settingsFile, stored.dump());
        Json read = store.readSettings();
        EXPECT_EQ(read, stored) << name;
        // What a reader does with its record stays with it.
        read["lastSelectedProxyName"] = "changed by the reader";
        EXPECT_EQ(store.readSettings(), stored) << name;
    }
    writeText(settingsFile, "not json {");
    // A file that turns unreadable gives the default, not the last good record.
    EXPECT_EQ(store.readSettings()["lastSelectedProxyName"], "");
}

TEST_F(SettingsStoreTest, ReadingAMissingFileDoesNotCreateIt) {
    EXPECT_EQ(store.readSettings(), firstStartRecord);
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
}

TEST_F(SettingsStoreTest, ConcurrentWritersNeverLoseAnUpdate) {
    store.ensureLocalSettings();
    constexpr int writers = 8;
    constexpr int updatesEach = 25;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // w is captured by value because the loop changes it while the threads run. Each thread
        // counts its own key up to 25. If reading, changing and writing were not one step, a
        // writer could put back an older record and undo the other threads' keys.
        threads.emplace_back([this, w] {
            for (int i = 0; i < updatesEach; ++i)
                store.update([&](Json& settings) { settings["writer" + std::to_string(w)] = i + 1; });
        });
    }
    // Destroying a std::thread that was not joined ends the program, and the record is final only
    // after the last writer.
    for (auto& thread : threads) thread.join();
    const Json record = fileRecord();
    for (int w = 0; w < writers; ++w) EXPECT_EQ(record["writer" + std::to_string(w)], updatesEach) << w;
}

TEST(WriteJSON, FailsForAMissingFolderAndForTextThatIsNotUtf8) {
    TempFolder folder;
    EXPECT_THROW(writeJSON(Json::object(), folder / "absent" / "x.json"), std::filesystem::filesystem_error);
    // The byte 0xff never occurs in UTF-8. The JSON library's exceptions do not derive from
    // std::runtime_error, so one that was simply let through would fail this check.
    EXPECT_THROW(writeJSON(Json{{"k", std::string("\xff")}}, folder / "x.json"), std::runtime_error);
}

}  // namespace
}  // namespace lumox
