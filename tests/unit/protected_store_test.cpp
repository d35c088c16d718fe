/*
 * Checks the store that keeps configuration text scrambled on disk: a LUMOX1 line, then base64 of
 * the bytes XORed with a keystream. The key is a fixed text followed by the login name, so the
 * tests build a store from both and compare it with a plain version of the formula. Content goes
 * in through writeProtectedString or writeProtectedData and comes back through readProtectedData,
 * which returns a file it cannot decode as it stands.
 */
#include "config/protected_store.hpp"

#include "platform/system/files.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <random>

namespace lumox {
namespace {

using lumox::testing::readText;
using lumox::testing::TempFolder;
using lumox::testing::writeText;

const std::string keyText = "0123456789abcdefghijklmn";

// The keystream written out plainly, independent of the fast implementation.
std::string scrambledByFormula(const std::string& plain, const std::string& key) {
    std::string out = plain;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Byte i of the stream is key[i % key.size()] + 31 * i, modulo 256. With keyText and i = 8
        // that is '8' (56) + 248 = 304, which wraps to 48. The cast to unsigned char keeps a key
        // byte above 127 from turning negative.
        const auto stream = static_cast<unsigned char>((static_cast<unsigned>(static_cast<unsigned char>(key[i % key.size()])) +
                                                        static_cast<unsigned>((static_cast<std::uint64_t>(i) * 31) % 256)) %
                                                       256);
        // The stream depends on the position and never on the data, so a second pass XORs the same
        // bytes again and restores the input.
        out[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) ^ stream);
    }
    return out;
}

std::string randomBytes(std::size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(ProtectedStore, TransformMatchesTheKeystreamFormulaAndIsItsOwnInverse) {
    const ProtectedStore store(keyText, "alice");
    // The 31 * i part repeats every 256 bytes, hence 255 to 257. The key here is 24 + 5 = 29 bytes
    // long, so the whole stream repeats after 256 * 29 = 7424 bytes: 7423 stops one short of that
    // and 100000 runs well past it.
    for (std::size_t size : {0u, 1u, 7u, 255u, 256u, 257u, 7423u, 100000u}) {
        const std::string plain = randomBytes(size, static_cast<unsigned>(size));
        const std::string scrambled = store.transformConfigData(plain);
        EXPECT_EQ(scrambled, scrambledByFormula(plain, keyText + "alice")) << size;
        EXPECT_EQ(store.transformConfigData(scrambled), plain) << size;
    }
}

TEST(ProtectedStore, FileIsHeaderAndBase64OfTheScrambledBytes) {
    TempFolder folder;
    const ProtectedStore store(keyText, "bob");
    store.writeProtectedString("port: 7890\n", folder / "a.dat");
    const std::string file = readText(folder / "a.dat");
    ASSERT_TRUE(file.starts_with("LUMOX1\n"));
    // The header takes 7 bytes, so the search starts at the base64, which must be one unbroken
    // line.
    EXPECT_EQ(file.find('\n', 7), std::string::npos);
    EXPECT_EQ(store.readProtectedData(folder / "a.dat"), "port: 7890\n");

    store.writeProtectedData("", folder / "empty.dat");
    EXPECT_EQ(readText(folder / "empty.dat"), "LUMOX1\n");
    EXPECT_EQ(store.readProtectedData(folder / "empty.dat"), "");
}

TEST(ProtectedStore, RoundTripsAnyBytes) {
    TempFolder folder;
    const ProtectedStore store(keyText, "carol");
    // The explicit length 14 keeps the null byte from ending the string early. The last sample
    // starts with the header itself and must still be scrambled like other content.
    const std::string samples[] = {std::string("\xff\xfe\x00\x80 not utf-8", 14), randomBytes(300, 1),
                                   randomBytes(70000, 2), "LUMOX1\nnested header"};
    for (const auto& sample : samples) {
        store.writeProtectedData(sample, folder / "x.dat");
        EXPECT_EQ(store.readProtectedData(folder / "x.dat"), sample);
    }
}

TEST(ProtectedStore, ReaderReturnsFilesNotInTheProtectedFormUnchanged) {
    TempFolder folder;
    const ProtectedStore store(keyText, "dave");
    store.writeProtectedString("mixed-port: 1\n", folder / "good.dat");
    const std::string body = readText(folder / "good.dat").substr(7);

    struct Case {
        std::string name;
        std::string content;
        std::optional<std::string> plain;  // nothing: returned unchanged
    };
    // Blanks around the base64 are tolerated and the text decodes, but a line break after its
    // fourth character makes the whole file count as unprotected.
    const Case cases[] = {
        {"plain yaml", "proxies:\n  - {name: a}\n", std::nullopt},
        {"invalid utf-8", std::string("LUMOX1\n\xff\xfe", 9), std::nullopt},
        {"trailing line break and leading spaces", "LUMOX1\n  " + body + "\n", "mixed-port: 1\n"},
        {"line break inside the base64", "LUMOX1\n" + body.substr(0, 4) + "\n" + body.substr(4), std::nullopt},
        {"not base64", "LUMOX1\n!!!!", std::nullopt},
        {"header only without line feed", "LUMOX1", std::nullopt},
    };
    for (const auto& c : cases) {
        writeText(folder / "case.dat", c.content);
        EXPECT_EQ(store.readProtectedData(folder / "case.dat"), c.plain.value_or(c.content)) << c.name;
        EXPECT_EQ(readText(folder / "case.dat"), c.content) << c.name << ": reading changed the file";
    }
}

TEST(ProtectedStore, AnotherLoginNameReadsOtherBytes) {
    TempFolder folder;
    // The login name follows the 24 fixed bytes of the key, so the content
    // must be longer than that to differ.
    const std::string content = "proxies:\n  - {name: HK 01, server: hk.example.com, port: 443, type: trojan}\n";
    ProtectedStore(keyText, "erin").writeProtectedString(content, folder / "s.dat");
    // Reading under another name does not throw. Both keys agree up to index 23 and part at index
    // 24, 'e' against 'f'.
    EXPECT_NE(ProtectedStore(keyText, "frank").readProtectedData(folder / "s.dat"), content);
    EXPECT_EQ(ProtectedStore(keyText, "erin").readProtectedData(folder / "s.dat"), content);
}

TEST(ProtectedStore, EveryWriteLeavesOwnerOnlyPermissions) {
    TempFolder folder;
    const ProtectedStore store(keyText, "gina");
    writeText(folder / "wide.dat", "old");
    // The file starts out readable by others, so the write has to tighten the mode of an existing
    // file too.
    setPermissions(folder / "wide.dat", 0644);
    store.writeProtectedString("new", folder / "wide.dat");
    EXPECT_EQ(permissionsOf(folder / "wide.dat"), 0600u);
    store.writeProtectedString("fresh", folder / "fresh.dat");
    EXPECT_EQ(permissionsOf(folder / "fresh.dat"), 0600u);
}

TEST(ProtectedStore, MissingFileAndFailedWritesThrow) {
    TempFolder folder;
    const ProtectedStore store(keyText, "hal");
    EXPECT_THROW(store.readProtectedData(folder / "missing.dat"), std::filesystem::filesystem_error);
    // A write does not create the missing parent folder; callers need it in place first.
    EXPECT_THROW(store.writeProtectedString("x", folder / "no-such-folder" / "x.dat"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace lumox
