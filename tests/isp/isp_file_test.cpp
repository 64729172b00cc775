// The list file: what a file's bytes give, passwords sealed and older, the rewrite.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "tests/isp/isp_fixture.h"

namespace {

using namespace isptest;
using namespace std::string_literals;

class IspFileTest : public IspTest {};

const IspEntry kNoEntry{};

std::vector<std::string> namesOf(const IspList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.count; ++i) names.push_back(textsOf(list.entries[i]).name);
    return names;
}

// Five whole fields of an entry named name.
std::vector<std::string> entry(const std::string& name) { return {name, "u_" + name, "", "1" + name, ""}; }
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

TEST_F(IspFileTest, TheParserReadsWholeEntriesOnly) {
    const std::string two = fileOf(join({entry("a"), entry("b")}), '2');
    const struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;
    } cases[] = {
        {"no entries", "5\0"s "0\0"s, {}},
        {"an empty count field", "5\0"s "\0"s + fileOf(entry("a"), '1').substr(4), {}},
        {"format 0", "0\0"s "1\0"s + fileOf(entry("a"), '1').substr(4), {}},
        {"a blank in the format", " 5\0"s "1\0"s + fileOf(entry("a"), '1').substr(4), {}},
        {"a letter in the count", "5\0"s "x\0"s + fileOf(entry("a"), '1').substr(4), {}},
        {"a count of 0 then more", "5\0"s "10\0"s + fileOf(entry("a"), '1').substr(4), {}},
        {"the last digit counts", "55\0"s "21\0"s + fileOf(entry("a"), '1').substr(4), {"a"}},
        {"an empty file", "", {}},
        {"the end inside the header", "5\0"s "2"s, {}},
        {"0xFF in the header", "5\0"s "\xff\0"s, {}},
        {"two entries", two, {"a", "b"}},
        {"a count of 7 reads four", fileOf(join({entry("a"), entry("b"), entry("c"), entry("d"), entry("e")}), '7'),
         {"a", "b", "c", "d"}},
        {"the count says more than the file holds", fileOf(join({entry("a"), entry("b")}), '3'), {"a", "b"}},
        {"cut inside the second entry", two.substr(0, two.size() - 4), {"a"}},
        {"cut after the last field's text", two.substr(0, two.size() - 1), {"a"}},
        {"0x0A inside a field", fileOf(join({entry("a"), {"b\nx", "u", "", "1", ""}, entry("c")}), '3'), {"a"}},
        {"0xFF inside a password", fileOf(join({entry("a"), entry("b"), {"c", "u", "p\xffw", "1", ""}}), '3'),
         {"a", "b"}},
    };
    for (const Case& c : cases) {
        const IspList list = parseIspFile(c.bytes);
        EXPECT_EQ(namesOf(list), c.names) << c.name;
        EXPECT_EQ(list.count, static_cast<int>(c.names.size())) << c.name;
        for (int i = list.count; i < kIspCount; ++i) {
            EXPECT_EQ(std::memcmp(&list.entries[i], &kNoEntry, sizeof kNoEntry), 0)
                << c.name << ": nothing of an interrupted entry stays";
        }
    }
}

TEST_F(IspFileTest, LongFieldsKeepTheirWidthAndTheNextFieldStillReads) {
    const IspList list = parseIspFile(fileOf(
        {"twelve_chars", std::string(40, 'u'), inverted(std::string(40, 'p')), std::string(33, '1'), "22"}, '1'));
    ASSERT_EQ(list.count, 1);
    const IspTexts t = textsOf(list.entries[0]);
    EXPECT_EQ(t.name, "twelve_c");
    EXPECT_EQ(t.user, std::string(31, 'u'));
    EXPECT_EQ(t.password, std::string(31, 'p'));
    EXPECT_EQ(t.phone1, std::string(31, '1'));
    EXPECT_EQ(t.phone2, "22");
}

TEST_F(IspFileTest, PasswordsAreSealedForTheUserAndOlderFilesStillRead) {
    IspEntry entries[2] = {entryOf({"sealed", "ann", "s3cret!", "1", ""}), entryOf({"none", "bo", "", "2", ""})};
    const std::string bytes = encodeIspFile(entries, 2).value();
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    EXPECT_EQ(bytes.find('\xff'), std::string::npos);
    EXPECT_EQ(openedFile(bytes), fileOf({"sealed", "ann", "<sealed:s3cret!>", "1", "", "none", "bo", "", "2", ""}, '2'));
    EXPECT_EQ(textsOf(parseIspFile(bytes).entries[0]).password, "s3cret!");

    // The older form, as files written before sealing hold it.
    const IspList older = parseIspFile(fileOf({"old", "ann", inverted("Old pass~"), "1", ""}, '1'));
    EXPECT_EQ(textsOf(older.entries[0]).password, "Old pass~");
    // A field holds at most 31 characters of a password, whatever its form carries.
    const std::string longer = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    EXPECT_EQ(passwordFromField(inverted(longer)), longer.substr(0, 31));
    EXPECT_EQ(passwordFromField(passwordField(longer).value()), longer.substr(0, 31));

    // A damaged seal opens to nothing rather than to garbage.
    std::string damaged = bytes;
    damaged[damaged.find("S:") + 10] ^= 0x01;
    EXPECT_EQ(textsOf(parseIspFile(damaged).entries[0]).password, "");

    const auto other = becomeOtherUser();
    const IspList theirs = parseIspFile(bytes);
    ASSERT_EQ(theirs.count, 2) << "another user's file still reads";
    EXPECT_EQ(textsOf(theirs.entries[0]).name, "sealed");
    EXPECT_EQ(textsOf(theirs.entries[0]).user, "ann");
    EXPECT_EQ(textsOf(theirs.entries[0]).password, "") << "but the password is not theirs to open";
    EXPECT_EQ(passwordFromField(bytes.substr(bytes.find("S:"), bytes.find('\0', bytes.find("S:")) - bytes.find("S:"))),
              std::nullopt);
}

// The list is read only as far as four entries can reach: a huge file costs no more than a
// whole list, and a FIFO in the file's place is not waited on.
TEST_F(IspFileTest, TheListIsReadOnlyAsFarAsFourEntriesReach) {
    // Four entries whose every field is as long as the reader keeps it, the password field
    // the longest one read: that much is read whole.
    std::vector<std::string> longest;
    for (char c : {'a', 'b', 'c', 'd'}) {
        for (std::string f : {std::string(8, c), std::string(31, c), inverted(std::string(255, c)), std::string(31, '1'),
                              std::string(31, '2')}) {
            longest.push_back(f);
        }
    }
    const std::string whole = fileOf(longest, '4');
    ASSERT_EQ(whole.size(), listFileReadLimit());
    writeBytes(listFile(), whole);
    std::filesystem::resize_file(listFile(), 4ull << 30);  // a sparse tail of 4 GiB
    const std::optional<std::string> read = readListFile(listFile());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, whole);
    auto window = std::make_unique<CISPListFrm>(panel, messages, view, false, folder);
    EXPECT_EQ(window->list.count, 4);
    EXPECT_EQ(textsOf(window->list.entries[3]).phone2, std::string(31, '2'));
    EXPECT_EQ(textsOf(window->list.entries[3]).password, std::string(31, 'd'));
    EXPECT_TRUE(window->listFileExists);

    std::filesystem::remove(listFile());
    ASSERT_EQ(::mkfifo(listFile().c_str(), 0600), 0);
    EXPECT_EQ(readListFile(listFile()), std::nullopt);
    window->loadIspList();
    EXPECT_EQ(window->list.count, 0);
    EXPECT_FALSE(window->listFileExists);
}

TEST_F(IspFileTest, TheRewriteReplacesTheListWholeAndLeavesNoTemporary) {
    writeEntries(2, "pw");
    const std::string before = readBytes(listFile());
    struct stat st {};
    ASSERT_EQ(stat(listFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    writeEntries(1);
    EXPECT_EQ(readBytes(listFile()), fileOf({"isp0", "user0", "", "5550", "7770"}, '1'));

    // A leftover of a rewrite that was cut short is neither read nor in the way.
    writeBytes(folder / kTemporaryPrefix, "5\0"s "0\0"s);
    writeEntries(2);
    EXPECT_EQ(parseIspFile(readBytes(listFile())).count, 2);

    // Where no temporary can be made nothing is made.
    EXPECT_EQ(writeIspFile(folder / "gone", "5\0"s "0\0"s), ulvo::plat::WholeWrite::kNoTemporary);
    EXPECT_FALSE(std::filesystem::exists(folder / "gone"));

    // A list that cannot be replaced stays, and so does nothing of the attempt.
    std::filesystem::remove(listFile());
    std::filesystem::create_directory(listFile());
    writeBytes(listFile() / "inside", "x");
    EXPECT_EQ(writeIspFile(folder, before), ulvo::plat::WholeWrite::kFailed);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        files += e.path().filename().string().rfind(kTemporaryPrefix, 0) == 0 && e.path().filename() != kTemporaryPrefix;
    }
    EXPECT_EQ(files, 0u);
}

}  // namespace
