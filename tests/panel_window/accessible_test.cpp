// The owner-drawn panel and Tool Box as a screen reader hears them through Qt's
// accessibility layer, in English and Japanese: the link's state, the network's name, the
// stations, the buttons drawn now (each pressed as a click presses it), the details of the
// expanded panel, the profile slots with their states.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "panel/window/panel_window.h"
#include "panel/window/tool_frame.h"
#include "tests/panel_window/quiet_actions.h"
#include "tests/support/accessible_tree.h"
#include "ui/message_recorder.h"
#include "ui/qt_text.h"

namespace wlumora_test {
namespace {

using namespace wlumora;
using ulvo::test::AccessibleNode;
using ulvo::ui::Language;

// A text in both languages, as the screen shows it.
struct Words {
    const char* english;
    const char* japanese;
    // Any language other than Japanese falls back to the English text.
    std::string in(Language language) const { return language == Language::kJapanese ? japanese : english; }
};

// One entry per accessible element, compared in tree order, role first and then name.
struct Expected {
    QAccessible::Role role;
    Words name;
};

// Parameterised on the language, so every test below runs once in English and once in Japanese
// against that language's string table.
class AccessibleTest : public ::testing::TestWithParam<Language> {
protected:
    // The window is given state_ and is never told of later changes. The tests change state_ and
    // read the tree again, so the accessible items are built from the state at each query.
    AccessibleTest()
        : strings_(ulvo::ui::loadStringTable("wlumora", GetParam())), messages_(strings_), recorder_(messages_) {
        state_.portStatus = 4;
        state_.wirelessState = WirelessState::kGood;
        state_.networkLabel = "Office";
        state_.stationCount = 2;
        state_.stationNames[0] = "ULVOPC";
        state_.stationNames[1] = "PC\xe9";  // a name in the machine's code page: "PCé"
        state_.modemPresent = true;
        state_.encryptionState = 1;
        state_.currentChannel = 11;
        // The Japanese flag must agree with the string table loaded for the run.
        state_.japaneseUi = GetParam() == Language::kJapanese;
        window_ = std::make_unique<PanelWindow>(state_, actions_, messages_);
        window_->show();  // a screen reader finds only what is shown
        // This is set after show(), so the Close check at the end sees it go from true to false.
        state_.panelShown = true;
    }

    // The elements below the window, the window's own left out.
    std::vector<AccessibleNode> items(QWidget* window) {
        // The tree starts with the window itself, which is dropped. An empty tree records a
        // failure but still returns, so the caller's size check reports it.
        std::vector<AccessibleNode> tree = ulvo::test::accessibleTree(window);
        EXPECT_FALSE(tree.empty());
        if (!tree.empty()) tree.erase(tree.begin());
        return tree;
    }
    void expectItems(QWidget* window, const std::vector<Expected>& expected) {
        const std::vector<AccessibleNode> got = items(window);
        // Counts are compared first and the names are listed on a mismatch, since a missing or
        // extra item would shift every later index.
        ASSERT_EQ(got.size(), expected.size()) << names(got);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].role, expected[i].role) << i << " " << got[i].name;
            EXPECT_EQ(got[i].name, expected[i].name.in(GetParam())) << i;
        }
    }
    static std::string names(const std::vector<AccessibleNode>& nodes) {
        std::string out;
        for (const AccessibleNode& n : nodes) out += "'" + n.name + "' ";
        return out;
    }
    // This returns the first exact match, or nullptr when there is none. The pointer points into
    // the caller's vector and lives only as long as that vector does.
    static const AccessibleNode* find(const std::vector<AccessibleNode>& nodes, const std::string& name) {
        for (const AccessibleNode& n : nodes) {
            if (n.name == name) return &n;
        }
        return nullptr;
    }

    // Declared in this order because the constructor builds messages_ from strings_ and recorder_
    // from messages_, and members are initialised in declaration order.
    ulvo::ui::StringTable strings_;
    ulvo::ui::Messages messages_;
    ulvo::ui::MessageRecorder recorder_;
    PanelState state_;
    QuietActions actions_;
    std::unique_ptr<PanelWindow> window_;
};

TEST_P(AccessibleTest, ThePanelGivesItsStateTextsStationsAndButtons) {
    const QAccessible::Role text = QAccessible::StaticText, station = QAccessible::ListItem,
                            button = QAccessible::PushButton;
    // The expected order is the state text, the network name, one item per station, then the
    // buttons that are drawn now.
    expectItems(window_.get(), {
                                   {text, {"Good", "良好"}},
                                   {text, {"Office", "Office"}},
                                   {station, {"ULVOPC", "ULVOPC"}},
                                   {station, {"PC\u00e9", "PC\u00e9"}},
                                   {button, {"To Connect", "接続する"}},
                                   {button, {"ISP List", "ISP リスト"}},
                                   {button, {"Tool Box", "ツールボックス"}},
                                   {button, {"Details", "詳細"}},
                                   {button, {"Help", "ヘルプ"}},
                                   {button, {"Close", "閉じる"}},
                               });
    // The window's own name is the program's name, the same in both languages.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window_.get())->text(QAccessible::Name).toStdString(),
              "Wireless Lumora");

    // What changes on the screen changes what is heard: a dialled modem offers the
    // disconnect button, peer to peer is a state of its own, nine stations bring the
    // scroll button.
    state_.modemBusy = true;
    // Port status 3 with the same wireless state is what brings the peer-to-peer text in the check
    // below.
    state_.portStatus = 3;
    // Nine stations are more than one page holds. Names run ULVOPC, PCé, S2 to S8, so S8 is the
    // ninth and falls to the next page.
    state_.stationCount = 9;
    for (int i = 2; i < 9; ++i) state_.stationNames[i] = "S" + std::to_string(i);
    const std::vector<AccessibleNode> changed = items(window_.get());
    EXPECT_NE(find(changed, Words{"Peer to Peer", "ピアツーピア"}.in(GetParam())), nullptr) << names(changed);
    EXPECT_NE(find(changed, Words{"To Disconnect", "切断する"}.in(GetParam())), nullptr) << names(changed);
    EXPECT_EQ(find(changed, Words{"To Connect", "接続する"}.in(GetParam())), nullptr) << names(changed);
    EXPECT_NE(find(changed, Words{"Scroll Down", "下へスクロール"}.in(GetParam())), nullptr) << names(changed);
    EXPECT_EQ(find(changed, "S8"), nullptr) << "the ninth station is on the next page";

    // Items that are no longer drawn are gone for a reader that still holds them, and there
    // is no item before the first or after the last.
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(window_.get());
    const int count = panel->childCount();
    EXPECT_EQ(panel->child(-1), nullptr);
    EXPECT_EQ(panel->child(count), nullptr);
    std::vector<QAccessibleInterface*> held;
    // These interfaces are kept from before the shrink to see what a reader that still holds them
    // gets.
    for (int i = 0; i < count; ++i) held.push_back(panel->child(i));
    EXPECT_EQ(panel->indexOfChild(held.back()), count - 1);
    state_.stationCount = 2;  // two stations: six stations and the scroll button go
    const int now = panel->childCount();
    ASSERT_EQ(now, count - 7);
    // After the shrink, the interfaces held for the last seven positions no longer match a drawn
    // item. Each one answers as invisible, invalid and nameless rather than with an old name.
    for (int i = now; i < count; ++i) {
        EXPECT_TRUE(held[i]->state().invisible) << i;
        EXPECT_FALSE(held[i]->isValid()) << i;
        EXPECT_EQ(held[i]->text(QAccessible::Name), QString()) << i;
    }
    // The last position that still exists stays valid.
    EXPECT_TRUE(held[now - 1]->isValid());
}

TEST_P(AccessibleTest, TheExpandedPanelGivesItsDetailsAndAButtonPressesAsAClick) {
    // Expanding brings in detail rows whose name and value are separate. An encryption state of 1
    // reads "ON", and channel 11 reads "11ch".
    state_.collapsed = false;
    const std::vector<AccessibleNode> expanded = items(window_.get());
    const struct Row {
        Words name;
        Words value;
    } rows[] = {{{"Encryption", "暗号化"}, {"ON", "オン"}}, {{"Channel", "チャンネル"}, {"11ch", "11ch"}}};
    for (const Row& row : rows) {
        const AccessibleNode* node = find(expanded, row.name.in(GetParam()));
        ASSERT_NE(node, nullptr) << names(expanded);
        EXPECT_EQ(node->value, row.value.in(GetParam()));
    }

    const AccessibleNode* help = find(expanded, Words{"Help", "ヘルプ"}.in(GetParam()));
    ASSERT_NE(help, nullptr);
    // A press through the action interface goes the same way as a click, so QuietActions records
    // the help call with its page.
    help->iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(actions_.calls, std::vector<std::string>{"help T020LMRA.html"});
    const AccessibleNode* close = find(expanded, Words{"Close", "閉じる"}.in(GetParam()));
    ASSERT_NE(close, nullptr);
    QAccessibleActionInterface* action = close->iface->actionInterface();
    ASSERT_NE(action, nullptr);
    // Press is the only action a button offers.
    EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(window_->isVisible()) << "Close hides the panel";
    EXPECT_FALSE(state_.panelShown);

}

TEST_P(AccessibleTest, TheToolBoxGivesItsSlotsWithTheirStatesAndItsButtons) {
    // A slot holds a profile when it has a network name; the nickname is what it shows.
    const struct {
        int slot;
        const char* nickname;
        const char* network;
    } profiles[] = {{0, "Office", "OfficeNet"}, {2, "Caf\xe9", "CafeNet"}};
    for (const auto& p : profiles) {
        // snprintf truncates to the fixed field and always terminates it. "Caf\xe9" is in the
        // machine's code page and is read as "Café".
        std::snprintf(state_.profiles[p.slot].configName, sizeof state_.profiles[p.slot].configName, "%s", p.nickname);
        std::snprintf(state_.profiles[p.slot].desiredSsid, sizeof state_.profiles[p.slot].desiredSsid, "%s", p.network);
    }
    // Here the profile number is one more than the slot index: the value 1 marks slot 0 as in use.
    state_.currentProfile = 1;
    ToolFrame toolBox(*window_, messages_, true, {}, nullptr);
    // The slots are reloaded from state_ before showing, so the tree reflects the profiles written
    // above.
    toolBox.box().reloadSlots();
    toolBox.show();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&toolBox)->text(QAccessible::Name).toStdString(),
              (Words{"Access Point List", "アクセスポイント一覧"}.in(GetParam())));
    const std::vector<AccessibleNode> got = items(&toolBox);
    // Eight profile slots and five buttons make the 13 elements.
    ASSERT_EQ(got.size(), 13u) << names(got);
    const Words inUse{"In use", "使用中"}, stored{"Stored", "登録済み"}, empty{"Empty", "空き"};
    const struct Slot {
        const char* name;
        const Words* state;
    } slotCases[] = {{"Office", &inUse}, {"", &empty},  {"Caf\u00e9", &stored}, {"", &empty},
                 {"", &empty},       {"", &empty}, {"", &empty},           {"", &empty}};
    for (size_t i = 0; i < std::size(slotCases); ++i) {
        EXPECT_EQ(got[i].role, QAccessible::ListItem);
        EXPECT_EQ(got[i].name, slotCases[i].name) << i;
        EXPECT_EQ(got[i].value, slotCases[i].state->in(GetParam())) << i;
    }
    const Words buttons[] = {{"New", "新規"}, {"Edit", "編集"}, {"Delete", "削除"}, {"Help", "ヘルプ"}, {"Close", "閉じる"}};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        // The buttons come straight after the eight slots, from index 8.
        EXPECT_EQ(got[8 + i].role, QAccessible::PushButton);
        EXPECT_EQ(got[8 + i].name, buttons[i].in(GetParam()));
    }
}

// The name generator gives each run a readable suffix, English or Japanese, in place of a numeric
// index.
INSTANTIATE_TEST_SUITE_P(Languages, AccessibleTest, ::testing::Values(Language::kEnglish, Language::kJapanese),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return info.param == Language::kJapanese ? std::string("Japanese") : std::string("English");
                         });

}  // namespace
}  // namespace wlumora_test
