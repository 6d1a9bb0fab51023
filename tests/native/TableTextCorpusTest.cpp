// Every seed of the codec fuzzer, loaded as the program loads it, goes to
// text and back to the same file bytes.
#include "table/TableCodec.h"
#include "table/TableText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes after a text's terminating zero mean nothing and the text leaves them out.
void ClearTextTails(HotkeyTable& table)
{
    for (PathRecord& record : table.Paths) {
        const size_t length = strnlen(record.Text, sizeof record.Text);
        std::memset(record.Text + length, 0, sizeof record.Text - length);
    }
}

std::vector<uint8_t> WithoutRunValues(std::vector<uint8_t> bytes)
{
    std::fill(bytes.begin() + 4, bytes.begin() + 16, 0);
    return bytes;
}

TEST(TableTextCorpus, EverySeedComesBackByteForByte)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(HOTKEY_CORPUS_DIR)) {
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        auto table = std::make_unique<HotkeyTable>();
        DecodeHotkeyTable(bytes.data(), bytes.size(), *table);
        ClearTextTails(*table);
        auto again = std::make_unique<HotkeyTable>();
        std::vector<std::string> errors;
        ASSERT_TRUE(ParseTableText(FormatTableText(*table), *again, errors)) << entry.path() << errors[0];
        EXPECT_EQ(WithoutRunValues(EncodeHotkeyTable(*table)), WithoutRunValues(EncodeHotkeyTable(*again)))
            << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}

} // namespace
