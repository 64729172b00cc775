// The ISP dialog's rules: its filters, buttons and caption, SAVE, and CONNECT against the lab.
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "src/pellin/pellin.h"
#include "tests/isp/isp_fixture.h"
#include "tests/pellin/pellin_support.h"
#include "tests/support/lab_test.h"

namespace {

using namespace isptest;
using namespace std::string_literals;
using Outcome = IspDialog::Outcome;

class IspDialogTest : public IspTest {
protected:
    // The dialog as the list window opens it: an edit of the selected row, or a new entry
    // for the first free position.
    std::unique_ptr<IspDialog> dialogFor(CISPListFrm& window, bool isNew, int position) {
        window.selectedRegion = isNew ? 0 : kRegionFirstRow + position;
        const IspTexts texts = isNew ? IspTexts{} : textsOf(window.list.entries[position]);
        auto dialog = std::make_unique<IspDialog>(window, isNew, position, texts);
        dialog->initialize();
        return dialog;
    }
};

TEST_F(IspDialogTest, FieldsAcceptOnlyTheirCharactersAndPutBackTheLastGoodText) {
    auto window = openWindow();
    auto dialog = dialogFor(*window, true, 0);
    const struct Case {
        IspField field;
        std::string before, typed;
        bool accepted;
    } cases[] = {
        {IspField::kName, "", "Ulvo net", true},
        {IspField::kName, "Ulvo", "Ulvo\x7f", false},
        {IspField::kUser, "ann", "ann\xe9", false},  // a pasted e-acute is refused whole
        {IspField::kUser, "", " !~", true},
        {IspField::kPassword, "pw", "pw\t", false},
        {IspField::kPassword, "", "p w~!", true},
        {IspField::kPhone1, "123", "123a", false},
        {IspField::kPhone1, "", "0123456789#()*,-", true},
        {IspField::kPhone2, "9", "9 ", false},
        {IspField::kPhone2, "9", "9+", false},
    };
    for (const Case& c : cases) {
        dialog->edited(c.field, c.before);
        dialog->focused(c.field);
        boxes.clear();
        const std::optional<std::string> restore = dialog->edited(c.field, c.typed);
        EXPECT_EQ(restore.has_value(), !c.accepted) << c.typed;
        EXPECT_EQ(dialog->text(c.field), c.accepted ? c.typed : c.before) << c.typed;
        if (!c.accepted) EXPECT_EQ(*restore, c.before) << c.typed;
        EXPECT_EQ(boxes.beeps, c.accepted ? 0 : 1) << c.typed;
    }

    // The text put back is the last one accepted, also when it was another field's (no focus
    // came in between): the field holds what the window shows, and that is what SAVE takes.
    dialog->edited(IspField::kName, "net");
    EXPECT_EQ(dialog->edited(IspField::kPhone1, "1x"), std::optional<std::string>("net"));
    EXPECT_EQ(dialog->text(IspField::kPhone1), "net");
}

TEST_F(IspDialogTest, SaveNeedsANameAndAFirstNumberAndConnectAnIdleModem) {
    auto window = openWindow();
    auto fresh = dialogFor(*window, true, 0);
    EXPECT_FALSE(fresh->saveEnabled());
    EXPECT_FALSE(fresh->connectEnabled());
    fresh->edited(IspField::kName, "net");
    fresh->edited(IspField::kPhone2, "1");
    EXPECT_FALSE(fresh->saveEnabled());
    fresh->edited(IspField::kPhone1, "1");
    EXPECT_TRUE(fresh->saveEnabled());
    EXPECT_TRUE(fresh->connectEnabled());
    panel.dialState = wlumora::DialState::kDialling;
    fresh->edited(IspField::kPhone1, "12");
    EXPECT_TRUE(fresh->saveEnabled());
    EXPECT_FALSE(fresh->connectEnabled());
    fresh->edited(IspField::kName, "");
    EXPECT_FALSE(fresh->saveEnabled());

    // An edit starts with SAVE off until something changes, and CONNECT on while idle.
    writeEntries(1);
    window->loadIspList();
    for (auto state : {wlumora::DialState::kIdle, wlumora::DialState::kConnected}) {
        panel.dialState = state;
        auto edit = dialogFor(*window, false, 0);
        EXPECT_FALSE(edit->saveEnabled());
        EXPECT_EQ(edit->connectEnabled(), state == wlumora::DialState::kIdle);
        edit->edited(IspField::kUser, "other");
        EXPECT_TRUE(edit->saveEnabled());
    }
}

// What the dialog shows when it opens, for each kind of entry and each state of the modem:
// a saved password stands masked and ticked, SAVE waits for a change, CONNECT needs an
// idle modem and an entry with a name and a first number.
TEST_F(IspDialogTest, TheDialogOpensWithTheFieldsAndButtonsOfItsEntryAndModem) {
    IspEntry entries[3] = {entryOf({"pw", "ann", "secret", "12", ""}), entryOf({"nopw", "bo", "", "34", "56"}),
                           entryOf({"nonum", "cy", "x", "", "78"})};
    ASSERT_EQ(writeIspFile(folder, encodeIspFile(entries, 3).value()), ulvo::plat::WholeWrite::kWritten);
    auto window = openWindow();
    using wlumora::DialState;
    const struct Case {
        const char* name;
        bool isNew;
        int position;
        DialState dial;
        std::string password;  // as the field shows it
        bool savePassword, passwordChanged, connect;
    } cases[] = {
        {"new", true, 3, DialState::kIdle, "", false, true, false},
        {"new while dialling", true, 3, DialState::kDialling, "", false, true, false},
        {"a saved password", false, 0, DialState::kIdle, "**********", true, false, true},
        {"a saved password, dialling", false, 0, DialState::kDialling, "**********", true, false, false},
        {"a saved password, connected", false, 0, DialState::kConnected, "**********", true, false, false},
        {"no saved password", false, 1, DialState::kIdle, "", false, true, true},
        {"no first number", false, 2, DialState::kIdle, "**********", true, false, false},
    };
    for (const Case& c : cases) {
        panel.dialState = c.dial;
        auto dialog = dialogFor(*window, c.isNew, c.position);
        EXPECT_EQ(dialog->text(IspField::kPassword), c.password) << c.name;
        EXPECT_EQ(dialog->savePassword(), c.savePassword) << c.name;
        EXPECT_EQ(dialog->passwordChanged(), c.passwordChanged) << c.name;
        EXPECT_FALSE(dialog->saveEnabled()) << c.name;
        EXPECT_EQ(dialog->connectEnabled(), c.connect) << c.name;
        const IspTexts stored = c.isNew ? IspTexts{} : textsOf(window->list.entries[c.position]);
        EXPECT_EQ(dialog->text(IspField::kName), stored.name) << c.name;
        EXPECT_EQ(dialog->text(IspField::kPhone2), stored.phone2) << c.name;
        // A refused key goes back to the name, the field that has the focus.
        EXPECT_EQ(dialog->edited(IspField::kName, stored.name + "\t"), std::optional<std::string>(stored.name))
            << c.name;
    }
}

TEST_F(IspDialogTest, TheCaptionNamesTheEntryBeingEdited) {
    writeEntries(1);
    auto window = openWindow();
    const IspDialog::Caption fresh = dialogFor(*window, true, 1)->caption();
    EXPECT_EQ(fresh.name, "");
    EXPECT_EQ(strings.text(fresh.textNumber), "New Connection");
    const IspDialog::Caption edit = dialogFor(*window, false, 0)->caption();
    EXPECT_EQ(edit.name + strings.text(edit.textNumber), "isp0") << "the English caption is the name alone";
    const auto japanese = paneltest::panelTable(ulvo::ui::Language::kJapanese);
    EXPECT_EQ(edit.name + japanese.text(edit.textNumber), "isp0 のプロパティ");
}

TEST_F(IspDialogTest, SaveWritesTheEntryInItsPlaceByteForByte) {
    writeEntries(2, "pw");
    auto window = openWindow();

    auto added = dialogFor(*window, true, 2);
    EXPECT_FALSE(added->savePassword());
    for (auto [field, text] : {std::pair{IspField::kName, "newisp"}, {IspField::kUser, "nu"},
                               {IspField::kPassword, "npw"}, {IspField::kPhone1, "99"}}) {
        added->edited(field, text);
    }
    added->setSavePassword(true);
    EXPECT_EQ(added->save(), Outcome::kClose);
    EXPECT_EQ(view.redisplays, 1) << "the open list shows the new entry";
    EXPECT_EQ(window->list.count, 3);
    const std::vector<std::string> first = {"isp0", "user0", "<sealed:pw>", "5550", "7770"};
    const std::vector<std::string> second = {"isp1", "user1", "<sealed:pw>", "5551", "7771"};
    auto file = [&](std::vector<std::string> last, char count) {
        std::vector<std::string> fields = first;
        fields.insert(fields.end(), second.begin(), second.end());
        fields.insert(fields.end(), last.begin(), last.end());
        return fileOf(fields, count);
    };
    EXPECT_EQ(openedFile(readBytes(listFile())), file({"newisp", "nu", "<sealed:npw>", "99", ""}, '3'));

    // Editing without touching the password keeps the stored one.
    auto kept = dialogFor(*window, false, 2);
    EXPECT_TRUE(kept->savePassword());
    EXPECT_EQ(kept->text(IspField::kPassword), "**********");
    EXPECT_FALSE(kept->passwordChanged());
    kept->edited(IspField::kPhone2, "88");
    EXPECT_EQ(kept->save(), Outcome::kClose);
    EXPECT_EQ(openedFile(readBytes(listFile())), file({"newisp", "nu", "<sealed:npw>", "99", "88"}, '3'));

    // A typed password replaces it; an untouched box keeps nothing.
    auto typed = dialogFor(*window, false, 2);
    typed->edited(IspField::kPassword, "typed");
    EXPECT_EQ(typed->save(), Outcome::kClose);
    EXPECT_EQ(openedFile(readBytes(listFile())), file({"newisp", "nu", "<sealed:typed>", "99", "88"}, '3'));
    auto unticked = dialogFor(*window, false, 2);
    unticked->setSavePassword(false);
    EXPECT_EQ(unticked->save(), Outcome::kClose);
    EXPECT_EQ(openedFile(readBytes(listFile())), file({"newisp", "nu", "", "99", "88"}, '3'));
    EXPECT_TRUE(boxes.shown.empty());
}

// The filter is for typing: an entry stored with texts it would refuse opens with them, and
// SAVE stores them again, not the text of the field filled before.
TEST_F(IspDialogTest, AnEntryOpensAndSavesAsStoredWhateverTheFilterWouldRefuse) {
    const std::vector<std::string> stored = {"n\x7f\xb1", "J\xf6rg\t", "", "0120-ABC", "03 1234"};
    IspEntry entries[2] = {entryOf({stored[0], stored[1], stored[2], stored[3], stored[4]}),
                           entryOf({"plain", "bo", "", "12", ""})};
    ASSERT_EQ(writeIspFile(folder, encodeIspFile(entries, 2).value()), ulvo::plat::WholeWrite::kWritten);
    auto window = openWindow();
    auto dialog = dialogFor(*window, false, 0);
    EXPECT_EQ(boxes.beeps, 0);
    for (IspField field : {IspField::kName, IspField::kUser, IspField::kPassword, IspField::kPhone1, IspField::kPhone2}) {
        EXPECT_EQ(dialog->text(field), stored[static_cast<size_t>(field)]) << static_cast<int>(field);
    }
    EXPECT_FALSE(dialog->saveEnabled()) << "nothing changed yet";
    EXPECT_TRUE(dialog->connectEnabled());
    // The stored text is what a refused keystroke goes back to.
    dialog->focused(IspField::kPhone1);
    EXPECT_EQ(dialog->edited(IspField::kPhone1, "0120-ABCx"), std::optional<std::string>("0120-ABC"));
    dialog->setSavePassword(true);
    dialog->edited(IspField::kPassword, "pw");
    EXPECT_EQ(dialog->save(), Outcome::kClose);
    std::vector<std::string> fields = stored;
    fields[2] = "<sealed:pw>";
    for (std::string f : {"plain", "bo", "", "12", ""}) fields.push_back(f);
    EXPECT_EQ(openedFile(readBytes(listFile())), fileOf(fields, '2'));
}

// Each password field of the file, in order.
std::vector<std::string> passwordFields(const std::string& bytes) {
    std::vector<std::string> out;
    size_t at = 4;
    for (int field = 0; at < bytes.size(); ++field) {
        const size_t end = bytes.find('\0', at);
        if (field % 5 == 2) out.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Passwords that do not open for the user running the panel are not theirs to lose: a save or
// a delete writes them back as they were read, also the edited entry's own while its password
// box stands untouched, and their owner opens them again afterwards. Only unticking "Save
// Password" gives one up.
TEST_F(IspDialogTest, PasswordsThatDoNotOpenAreWrittenBackAsTheyWereRead) {
    const std::filesystem::path key = folder / "protect" / "user.key";
    const struct Case {
        const char* name;
        std::function<std::shared_ptr<void>()> lose;  // loses the key while it lives
    } cases[] = {
        {"another user's file", [&] { return std::shared_ptr<void>(becomeOtherUser()); }},
        {"the key open to others",
         [&] {
             std::filesystem::permissions(key, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
             return std::shared_ptr<void>(nullptr, [key](void*) {
                 std::filesystem::permissions(key, std::filesystem::perms::group_read,
                                              std::filesystem::perm_options::remove);
             });
         }},
    };
    for (const Case& c : cases) {
        IspEntry entries[3] = {entryOf({"a", "ua", "pa", "1", ""}), entryOf({"b", "ub", "pb", "2", ""}),
                               entryOf({"c", "uc", "pc", "3", ""})};
        ASSERT_EQ(writeIspFile(folder, encodeIspFile(entries, 3).value()), ulvo::plat::WholeWrite::kWritten) << c.name;
        ASSERT_TRUE(std::filesystem::exists(key)) << c.name;
        const std::vector<std::string> sealed = passwordFields(readBytes(listFile()));
        {
            const std::shared_ptr<void> lost = c.lose();
            auto window = openWindow();
            auto dialog = dialogFor(*window, false, 1);
            EXPECT_EQ(dialog->text(IspField::kPassword), "**********") << c.name << ": a password is stored";
            EXPECT_TRUE(dialog->savePassword()) << c.name;
            EXPECT_FALSE(dialog->passwordChanged()) << c.name;
            dialog->edited(IspField::kPhone2, "22");
            ASSERT_EQ(dialog->save(), Outcome::kClose) << c.name;
            EXPECT_EQ(passwordFields(readBytes(listFile())), sealed) << c.name;

            auto unticked = dialogFor(*window, false, 2);
            unticked->setSavePassword(false);
            ASSERT_EQ(unticked->save(), Outcome::kClose) << c.name;
            EXPECT_EQ(passwordFields(readBytes(listFile())), (std::vector<std::string>{sealed[0], sealed[1], ""}))
                << c.name;

            // Delete moves the entries behind up, and their fields with them.
            window->selectedRegion = kRegionFirstRow;
            window->leftButtonDown(130, 80);
            window->leftButtonUp(130, 80);
            EXPECT_EQ(passwordFields(readBytes(listFile())), (std::vector<std::string>{sealed[1], ""})) << c.name;
        }
        const IspList back = parseIspFile(readBytes(listFile()));
        ASSERT_EQ(back.count, 2) << c.name;
        EXPECT_EQ(textsOf(back.entries[0]).phone2, "22") << c.name;
        EXPECT_EQ(textsOf(back.entries[0]).password, "pb") << c.name << ": its owner opens it again";
        EXPECT_EQ(textsOf(back.entries[1]).password, "") << c.name;
    }
}

TEST_F(IspDialogTest, SaveWithoutATemporaryFileKeepsTheDialogAndTheList) {
    writeEntries(1);
    auto window = openWindow();
    auto dialog = dialogFor(*window, false, 0);
    dialog->edited(IspField::kUser, "changed");
    const std::string before = readBytes(listFile());
    // The folder taken away while the dialog runs: no temporary file can be made there.
    const std::filesystem::path moved = folder.string() + ".moved";
    std::filesystem::rename(folder, moved);
    EXPECT_EQ(dialog->save(), Outcome::kStayOpen);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(readBytes(moved / kListFileName), before);
    EXPECT_TRUE(boxes.shown.empty());
    std::filesystem::rename(moved, folder);

    // A list that cannot take the new file says so, and the dialog stays.
    std::filesystem::remove(listFile());
    std::filesystem::create_directories(listFile() / "in the way");
    EXPECT_EQ(dialog->save(), Outcome::kStayOpen);
    EXPECT_EQ(boxes.textNumbers(), std::vector<int>{61901});
}

// CONNECT against the lab's access point 1, found by the search the panel runs.
class IspConnectTest : public IspTestOf<ulvo::test::LabTest> {
protected:
    void SetUp() override {
        IspTestOf::SetUp();
        startLab();
    }

    // The panel's search for the access point whose name holds key.
    void startSearch(const std::string& key) {
        std::strncpy(key_, key.c_str(), sizeof key_ - 1);
        int32_t error = 0;
        ASSERT_EQ(SearchAccessPointThread(key_, &error), 1);
    }

    Outcome connect(IspDialog& dialog) {
        Outcome outcome = dialog.connect();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (outcome == Outcome::kSearching) {
            EXPECT_FALSE(dialog.connectEnabled()) << "no second CONNECT while it waits";
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the search never ended";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            outcome = dialog.connect();
        }
        return outcome;
    }

    // The modem datagrams (command 7) that access point 1 received, as hex.
    std::vector<std::string> modemDatagrams() {
        std::vector<std::string> out;
        for (const pellintest::Fields& f : pellintest::mgmtLog(lab())) {
            const auto hex = f.find("hex");
            if (hex != f.end() && f.count("ap") && f.at("ap") == "1" && hex->second.rfind("07", 0) == 0) {
                out.push_back(hex->second);
            }
        }
        return out;
    }

    std::vector<std::string> awaitDatagrams(size_t count) {
        std::vector<std::string> got;
        for (int i = 0; i < 400 && (got = modemDatagrams()).size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return got;
    }

    char key_[64] = {};
};

// The account as stored, also where the typing filter would refuse it (a byte above 0x7E in
// the user name, a letter in the number).
TEST_F(IspConnectTest, ConnectDialsWithTheStoredAccountAndMarksTheEntryInUse) {
    IspEntry entries[2] = {entryOf({"first", "bo", "", "12", ""}), entryOf({"second", "\xe4nn", "pw", "55-A", "77"})};
    ASSERT_EQ(writeIspFile(folder, encodeIspFile(entries, 2).value()), ulvo::plat::WholeWrite::kWritten);
    auto window = openWindow();
    window->selectedRegion = 8;
    IspDialog dialog(*window, false, 1, textsOf(window->list.entries[1]));
    dialog.initialize();
    // Not saving the password any more still dials with it.
    dialog.setSavePassword(false);
    startSearch(pellintest::stationId(lab(), 1));
    EXPECT_EQ(connect(dialog), Outcome::kClose);

    // 07 | 01 len=08 04 "55-A" 02 "77" | 02 len=0b 03 "\xe4nn" 02 "pw" 01 00 00 00
    EXPECT_EQ(awaitDatagrams(1),
              std::vector<std::string>{"07" "0108" "0435352d41" "023737" "020b" "03e46e6e" "027077" "01000000"});
    EXPECT_EQ(panel.currentIsp, 1);
    EXPECT_EQ(panel.connectedIspName, "second");
    EXPECT_EQ(window->inUseIndex, 1);
    EXPECT_EQ(window->entryState[1], IspInUse);
    EXPECT_EQ(openedFile(readBytes(listFile())),
              fileOf({"first", "bo", "", "12", "", "second", "\xe4nn", "", "55-A", "77"}, '2'));
    EXPECT_TRUE(boxes.shown.empty());
}

// Which password SAVE stores and CONNECT dials: the typed one once the field was changed (at
// most 31 characters), else the stored one; SAVE keeps it only while "Save Password" is
// ticked, CONNECT dials it either way. The entry dialled becomes the one in use, in its
// place for an edit and in the new entry's place for a new one.
TEST_F(IspConnectTest, SaveStoresAndConnectDialsThePasswordOfEachCase) {
    // 07 | 01 len=04 02 "12" 00 | 02 len 01 "u" <password with its length> 01 00 00 00
    const auto dialled = [](const std::string& sectionLength, const std::string& password) {
        return "07" "0104" "023132" "00" "02" + sectionLength + "0175" + password + "01000000";
    };
    const auto repeated = [](const std::string& hex, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += hex;
        return out;
    };
    const struct Case {
        const char* name;
        bool isNew;
        int position;
        std::optional<std::string> typed;  // nothing: the field is left as it opened
        bool savePassword;
        std::string stored;  // the password the file holds afterwards
        std::string datagram;
    } cases[] = {
        {"the stored password", false, 0, std::nullopt, true, "pw", dialled("09", "027077")},
        {"the stored password, not saved", false, 0, std::nullopt, false, "", dialled("09", "027077")},
        {"a typed password", false, 0, "new", true, "new", dialled("0a", "036e6577")},
        {"a typed password, not saved", false, 0, "new", false, "", dialled("0a", "036e6577")},
        {"a password where none was stored", false, 1, "t", true, "t", dialled("08", "0174")},
        {"a cleared password", false, 0, "", true, "", dialled("07", "00")},
        {"a typed password of 40 characters", false, 1, std::string(40, 'p'), true, std::string(31, 'p'),
         dialled("26", "1f" + repeated("70", 31))},
        {"a new entry", true, 2, "np", true, "np", dialled("09", "026e70")},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        IspEntry entries[2] = {entryOf({"first", "u", "pw", "12", ""}), entryOf({"nopw", "u", "", "12", ""})};
        ASSERT_EQ(writeIspFile(folder, encodeIspFile(entries, 2).value()), ulvo::plat::WholeWrite::kWritten) << c.name;
        panel.currentIsp = -1;
        auto window = openWindow();
        window->selectedRegion = c.isNew ? 0 : kRegionFirstRow + c.position;
        IspDialog dialog(*window, c.isNew, c.position, c.isNew ? IspTexts{} : textsOf(window->list.entries[c.position]));
        dialog.initialize();
        if (c.isNew) {
            dialog.edited(IspField::kName, "fresh");
            dialog.edited(IspField::kUser, "u");
            dialog.edited(IspField::kPhone1, "12");
        }
        if (c.typed) dialog.edited(IspField::kPassword, *c.typed);
        dialog.setSavePassword(c.savePassword);
        startSearch(pellintest::stationId(lab(), 1));
        ASSERT_EQ(connect(dialog), Outcome::kClose) << c.name;
        const std::vector<std::string> got = awaitDatagrams(++sent);
        ASSERT_EQ(got.size(), sent) << c.name;
        EXPECT_EQ(got.back(), c.datagram) << c.name;
        const IspList list = parseIspFile(readBytes(listFile()));
        EXPECT_EQ(list.count, c.isNew ? 3 : 2) << c.name;
        EXPECT_EQ(textsOf(list.entries[c.position]).password, c.stored) << c.name;
        EXPECT_EQ(panel.currentIsp, c.position) << c.name;
        EXPECT_EQ(window->inUseIndex, c.position) << c.name;
        EXPECT_EQ(window->entryState[c.position], IspInUse) << c.name;
        EXPECT_EQ(panel.connectedIspName, textsOf(list.entries[c.position]).name) << c.name;
    }
}

TEST_F(IspConnectTest, AConnectWhoseSearchFailedSendsAndMarksNothing) {
    writeEntries(2, "pw");
    const std::string before = readBytes(listFile());
    auto window = openWindow();
    window->selectedRegion = 7;
    IspDialog dialog(*window, false, 0, textsOf(window->list.entries[0]));
    dialog.initialize();
    startSearch("no-such-station");
    EXPECT_EQ(connect(dialog), Outcome::kStayOpen);
    EXPECT_EQ(boxes.textNumbers(), std::vector<int>{61902});
    EXPECT_TRUE(dialog.connectEnabled()) << "the user may try again";
    EXPECT_EQ(panel.currentIsp, -1);
    EXPECT_EQ(panel.connectedIspName, "");
    EXPECT_EQ(window->inUseIndex, -1);
    EXPECT_EQ(window->entryState[0], IspStored);
    EXPECT_EQ(readBytes(listFile()), before);
    // Anything sent would have arrived by the time a later datagram does.
    ASSERT_EQ(ForcedModemConnect(lab().address(1).c_str(), 1), 0);
    EXPECT_EQ(awaitDatagrams(1), std::vector<std::string>{"07"});
}

}  // namespace
