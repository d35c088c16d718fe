#include "config/runtime_config_builder.hpp"

#include "config/runtime_config_text.hpp"
#include "platform/system/files.hpp"
#include "support/bridge_harness.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

using lumox::testing::BridgeHarness;
using lumox::testing::readText;
using lumox::testing::writeText;

const std::string subscription =
    "mixed-port: 7890\n"
    "allow-lan: true\n"
    "mode: global\n"
    "dns:\n"
    "  enable: true\n"
    "  nameserver:\n"
    "    - 8.8.8.8\n"
    "proxies:\n"
    "  - {name: HK 01, type: ss, server: hk.example.com, port: 443, cipher: aes-128-gcm, password: p}\n"
    "proxy-groups:\n"
    "  - {name: Lumox, type: select, proxies: [HK 01]}\n"
    "rules:\n"
    "  - MATCH,Lumox\n";

class RuntimeConfigBuilderTest : public ::testing::Test {
protected:
    RuntimeConfigBuilderTest() { harness.start(); }
    RuntimeConfigBuilder& builder() { return harness.bridge->runtimeConfig(); }
    const DataPaths& paths() { return harness.bridge->paths(); }

    BridgeHarness harness;
};

TEST_F(RuntimeConfigBuilderTest, BuildsBothCopiesWithTheStoredModeLast) {
    harness.bridge->protectedStore().writeProtectedString(subscription, paths().protectedRawConfigPath);
    harness.bridge->settings().update([](Json& settings) { settings["mode"] = "direct"; });

    builder().normalizeTmpYaml(false);

    const std::string expected =
        "proxies:\n"
        "  - {name: HK 01, type: ss, server: hk.example.com, port: 443, cipher: aes-128-gcm, password: p}\n"
        "proxy-groups:\n"
        "  - {name: Lumox, type: select, proxies: [HK 01]}\n"
        "rules:\n"
        "  - AND,((NETWORK,UDP),(DST-PORT,443)),REJECT\n"
        "  - MATCH,Lumox\n"
        "\n"
        "port: 33210\nsocks-port: 33211\nexternal-controller: 127.0.0.1:33212\nsecret: " +
        harness.bridge->controllerSecret().value() +
        "\nallow-lan: false\n"
        "geo-auto-update: false\nipv6: false\nmode: direct\n";
    EXPECT_EQ(readText(paths().configYamlPath), expected);
    EXPECT_EQ(permissionsOf(paths().appSupportPath / ".lumox-controller-secret"), 0600u);
    EXPECT_EQ(permissionsOf(paths().configYamlPath), 0600u);
    EXPECT_TRUE(readText(paths().protectedConfigPath).starts_with("LUMOX1\n"));
    EXPECT_EQ(harness.bridge->protectedStore().readProtectedData(paths().protectedConfigPath), expected);

    builder().normalizeTmpYaml(true);
    EXPECT_TRUE(readText(paths().configYamlPath).ends_with("mode: direct\n" + std::string(tunAndDnsBlock)));
}

TEST_F(RuntimeConfigBuilderTest, ARefusedSubscriptionLeavesBothCopiesAsTheyWere) {
    harness.bridge->protectedStore().writeProtectedString(subscription, paths().protectedRawConfigPath);
    builder().normalizeTmpYaml(false);
    const std::string runtimeFile = readText(paths().configYamlPath);
    const std::string protectedFile = readText(paths().protectedConfigPath);

    harness.bridge->protectedStore().writeProtectedString("\"t\\x75n\": {enable: true}\n" + subscription,
                                                          paths().protectedRawConfigPath);
    try {
        builder().normalizeTmpYaml(false);
        ADD_FAILURE() << "the subscription was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the subscription sets \"tun\", which Lumox does not allow");
    }
    EXPECT_EQ(readText(paths().configYamlPath), runtimeFile);
    EXPECT_EQ(readText(paths().protectedConfigPath), protectedFile);
}

TEST_F(RuntimeConfigBuilderTest, WithoutASubscriptionNothingIsWritten) {
    builder().normalizeTmpYaml(false);
    EXPECT_FALSE(std::filesystem::exists(paths().protectedConfigPath));
    EXPECT_FALSE(std::filesystem::exists(paths().configYamlPath));
}

TEST_F(RuntimeConfigBuilderTest, ReadsTheSubscriptionFromTheFirstFileThatExists) {
    writeText(paths().legacyTmpYamlPath, "legacy: 1\n");
    EXPECT_EQ(builder().readRawSubscriptionConfigText(), "legacy: 1\n");
    writeText(paths().tmpYamlPath, "fallback: 1\n");
    EXPECT_EQ(builder().readRawSubscriptionConfigText(), "fallback: 1\n");
    writeText(paths().protectedRawConfigPath, "plain: from an earlier version\n");
    EXPECT_EQ(builder().readRawSubscriptionConfigText(), "plain: from an earlier version\n");
    harness.bridge->protectedStore().writeProtectedData(std::string("\xff\xfe", 2), paths().protectedRawConfigPath);
    EXPECT_EQ(builder().readRawSubscriptionConfigText(), "");
}

TEST_F(RuntimeConfigBuilderTest, PlainFallbackThatIsNotUtf8IsAnError) {
    writeText(paths().tmpYamlPath, std::string("bad: \xff\n"));
    EXPECT_THROW(builder().readRawSubscriptionConfigText(), std::runtime_error);
    EXPECT_THROW(builder().normalizeTmpYaml(false), std::runtime_error);
}

TEST_F(RuntimeConfigBuilderTest, PreparesTheRuntimeFileFromTheFirstSourceThatExists) {
    EXPECT_FALSE(builder().prepareRuntimeConfigFile());
    EXPECT_TRUE(harness.logLines().empty());

    writeText(paths().legacyConfigYamlPath, "legacy: config\n");
    EXPECT_TRUE(builder().prepareRuntimeConfigFile());
    EXPECT_FALSE(std::filesystem::exists(paths().legacyConfigYamlPath));
    EXPECT_EQ(harness.bridge->protectedStore().readProtectedData(paths().protectedConfigPath), "legacy: config\n");
    EXPECT_EQ(readText(paths().configYamlPath), "legacy: config\n");

    builder().removeRuntimePlaintextConfigs();
    EXPECT_FALSE(std::filesystem::exists(paths().configYamlPath));
    EXPECT_TRUE(builder().prepareRuntimeConfigFile());
    EXPECT_EQ(readText(paths().configYamlPath), "legacy: config\n");
    EXPECT_EQ(permissionsOf(paths().configYamlPath), 0600u);

    std::filesystem::remove(paths().protectedConfigPath);
    setPermissions(paths().configYamlPath, 0644);
    EXPECT_TRUE(builder().prepareRuntimeConfigFile());
    EXPECT_EQ(permissionsOf(paths().configYamlPath), 0600u);
}

TEST_F(RuntimeConfigBuilderTest, PrepareLogsAndFailsWhenAStepFails) {
    writeText(paths().legacyConfigYamlPath, std::string("not utf-8 \xff"));
    EXPECT_FALSE(builder().prepareRuntimeConfigFile());
    const auto lines = harness.logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("native.config.runtime.error: ")) << lines[0];
}

TEST_F(RuntimeConfigBuilderTest, ExistenceTestsFollowTheirFiles) {
    EXPECT_FALSE(builder().hasRawSubscriptionConfig());
    EXPECT_FALSE(builder().hasRunnableConfig());
    writeText(paths().legacyTmpYamlPath, "x");
    writeText(paths().legacyConfigYamlPath, "x");
    EXPECT_TRUE(builder().hasRawSubscriptionConfig());
    EXPECT_TRUE(builder().hasRunnableConfig());
}

TEST(NormalizeConfigCommand, ResolvesTrueOrRejectsWithTheError) {
    BridgeHarness harness;
    harness.start();
    const auto& paths = harness.bridge->paths();
    writeText(paths.settingsPath, R"({"tun": true})");
    harness.bridge->protectedStore().writeProtectedString(subscription, paths.protectedRawConfigPath);
    EXPECT_EQ(harness.call("1", "normalizeConfig"),
              R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("1", true);)");
    EXPECT_TRUE(readText(paths.configYamlPath).ends_with(tunAndDnsBlock));

    std::filesystem::remove(paths.protectedRawConfigPath);
    writeText(paths.tmpYamlPath, std::string("\xff"));
    const std::string rejected = harness.call("2", "normalizeConfig");
    EXPECT_TRUE(rejected.starts_with(R"(window.__nativeBridgeReject && window.__nativeBridgeReject("2", "the file )"))
        << rejected;
}

TEST(NativeBridgeStartUp, RemovesThePlaintextRuntimeFiles) {
    BridgeHarness harness;
    writeText(harness.platform.appSupport / ".lumox-runtime-tmp.yaml", "x");
    writeText(harness.platform.appSupport / ".lumox-runtime-config.yaml", "y");
    harness.start();
    EXPECT_FALSE(std::filesystem::exists(harness.platform.appSupport / ".lumox-runtime-tmp.yaml"));
    EXPECT_FALSE(std::filesystem::exists(harness.platform.appSupport / ".lumox-runtime-config.yaml"));
}

}  // namespace
}  // namespace lumox
