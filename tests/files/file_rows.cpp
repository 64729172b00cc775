/*
 * Builds the table of files the product keeps, one FileRow each, and makes it available through
 * fileRows(). Each row names the file's place, how it may be written, a size bound where one is
 * set, and optional setup, extra files kept beside it, or expected appended blocks. Its read
 * callback goes through the product's own reader and turns what it sees into one string, including
 * failure words such as "none" or "refused". Its write callback stores version v through the
 * product's own writer and reports success. The versions differ in every field the read prints, so
 * each version reads back as its own string.
 */
#include "tests/files/file_rows.h"

#include <fstream>
#include <memory>

#include "panel/isp/isp_list.h"
#include "panel/share/vendelo_settings.h"
#include "platform/data_protection.h"
#include "platform/device.h"
#include "platform/iphelper.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "ui/automation.h"
#include "wizard/core/scrambler.h"
#include "wizard/custom/closing_pages.h"
#include "wizard/custom/config_file.h"

namespace ulvo::test::files {
namespace {

namespace fs = std::filesystem;
namespace reg = plat::reg;
namespace share = wlumora::share;
namespace isp = wlumora::isp;

// Key=value files: no line of them is longer than this many lines of this length.
constexpr uint64_t kKeyValueBound = 64 * 1024;
// Class id that the journal row's prepare registers and that its write and expected journal lines
// all name.
constexpr char kAutomationClass[] = "{5A1F0C3E-77B2-4D19-9E60-2C4B8D7F1A03}";
constexpr char kDeviceName[] = "ULVOFILE";
// Registry path that both the read and the write of the registry row open under the local machine
// root, so a read sees the value a write stored.
constexpr char kRegistryKey[] = "SOFTWARE\\Ulvo\\Files";
// Lease slot shared by the lease row's read and write.
constexpr uint32_t kLeaseIndex = 17;

// Decimal text of one flag, so three flags join into a string such as "101" for 1, 0, 1.
std::string flag(int32_t value) { return std::to_string(value); }

bool writeRaw(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// ---- WLumora: ddsetup.set ----

// Each version a parent of its own inside the machine and its own three flags.
share::VendeloSettings vendeloVersion(const Places& p, int v) {
    // Indexed by v. Row 0 is all zeros. Rows 1 to 3 all differ from each other, so the three flags
    // alone tell versions apart; for example, v=2 reads back as "...|011".
    static const int32_t kFlags[4][3] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}};
    share::VendeloSettings s;
    // The folder lies in a per-version parent under the machine folder. Those parents must already
    // exist, which is why the row's prepare is makeVendeloParents.
    s.sharedFolder = (p.machine / ("parent" + std::to_string(v)) / share::kSharedFolderName).string();
    s.sharingEnabled = kFlags[v][0];
    s.confirmBeforeSend = kFlags[v][1];
    s.overwriteSameName = kFlags[v][2];
    return s;
}

void makeVendeloParents(const Places& p) {
    for (int v = 1; v <= 3; ++v) fs::create_directories(p.machine / ("parent" + std::to_string(v)));
}

FileRow vendeloAtStart() {
    FileRow row;
    row.name = "WLumora_ddsetup_set_at_start";
    // The place comes from the product's machinePlace(), not from Places, so the row follows
    // wherever the product puts the file.
    row.place = [](const Places&) { return share::machinePlace().settingsFile(); };
    row.bound = 2 * 256;  // two lines of the reader's 256-byte line buffer
    row.prepare = makeVendeloParents;
    row.read = [](const Places&) {
        share::VendeloSettings s;
        share::LoadVendeloSettings(share::machinePlace(), &s);
        // Renders the loaded settings as the folder, a bar, then the three flags, for example
        // "<folder>|101" for version 1.
        return s.sharedFolder + "|" + flag(s.sharingEnabled) + flag(s.confirmBeforeSend) + flag(s.overwriteSameName);
    };
    row.write = [](const Places& p, int v) {
        // Counts as written only when SaveVendeloSettings returns 1.
        return share::SaveVendeloSettings(share::machinePlace(), vendeloVersion(p, v)) == 1;
    };
    return row;
}

FileRow vendeloDialog() {
    // Keeps the start-up row's place, bound and prepare, and replaces only the name and the two
    // callbacks, so both rows cover the same file through two different code paths.
    FileRow row = vendeloAtStart();
    row.name = "WLumora_ddsetup_set_in_settings_dialog";
    row.read = [](const Places&) {
        share::VendeloSetupForm form(share::machinePlace());
        form.load();
        return form.folder + "|" + flag(form.enable) + flag(form.confirm) + flag(form.overwrite);
    };
    row.write = [](const Places& p, int v) {
        const share::VendeloSettings s = vendeloVersion(p, v);
        share::VendeloSetupForm form(share::machinePlace());
        form.folder = share::parentOfSharedFolder(s.sharedFolder);
        // The form holds booleans, so each flag is compared with 1 before it is set.
        form.enable = s.sharingEnabled == 1;
        form.confirm = s.confirmBeforeSend == 1;
        form.overwrite = s.overwriteSameName == 1;
        return form.ok();
    };
    return row;
}

// ---- WLumora: spInfo ----

FileRow ispList() {
    FileRow row;
    row.name = "WLumora_spInfo";
    row.place = [](const Places&) { return isp::defaultListFolder() / isp::kListFileName; };
    // The bound is the limit the list reader itself applies.
    row.bound = isp::listFileReadLimit();
    row.read = [](const Places&) {
        const std::optional<std::string> bytes = isp::readListFile(isp::defaultListFolder() / isp::kListFileName);
        // A list file that is missing or unreadable reads back as "none".
        if (!bytes) return std::string("none");
        const isp::IspList list = isp::parseIspFile(*bytes);
        std::string seen = std::to_string(list.count);
        for (int i = 0; i < list.count; ++i) {
            const isp::IspTexts t = isp::textsOf(list.entries[i]);
            // Each entry adds its five texts after the count, for example
            // "|isp1,user1,pass1,03111,04221".
            seen += "|" + t.name + "," + t.user + "," + t.password + "," + t.phone1 + "," + t.phone2;
        }
        return seen;
    };
    row.write = [](const Places&, int v) {
        const std::string n = std::to_string(v);
        const isp::IspEntry entries[2] = {
            isp::entryOf({"isp" + n, "user" + n, "pass" + n, "0311" + n, "0422" + n}),
            isp::entryOf({"net" + n, "ann" + n, "word" + n, "0533" + n, "0644" + n}),
        };
        // Version 2 stores only its first entry while the other versions store both, so the count
        // also differs: v=2 reads "1|isp2,...".
        const std::optional<std::string> bytes = isp::encodeIspFile(entries, v == 2 ? 1 : 2);
        // Fails if encoding gives nothing or if writeIspFile does not report a whole write.
        return bytes && isp::writeIspFile(isp::defaultListFolder(), *bytes) == ulvo::plat::WholeWrite::kWritten;
    };
    return row;
}

// ---- the machine folder ----

FileRow machineConf() {
    FileRow row;
    row.name = "machine_conf";
    row.place = [](const Places& p) { return p.machine / "machine.conf"; };
    row.bound = kKeyValueBound;
    row.read = [](const Places&) {
        const plat::MachineFacts f = plat::machineFacts();
        return std::to_string(f.platformId) + "." + std::to_string(f.major) + "." + std::to_string(f.minor) + "|" +
               std::to_string(f.defaultLocale) + "|" + f.computerName + "|" + flag(f.localMachineWritable);
    };
    row.write = [](const Places&, int v) {
        plat::MachineFacts f;
        f.platformId = v == 2 ? 1 : 2;
        f.major = 3 + static_cast<uint32_t>(v);
        f.minor = 10 * static_cast<uint32_t>(v);
        f.defaultLocale = v == 3 ? 1041 : 1033;
        f.computerName = "PC" + std::to_string(v * 11);
        // For example, v=3 stores platform 2, version 6.30, locale 1041, name PC33 and writable 1,
        // which reads back as "2.6.30|1041|PC33|1".
        f.localMachineWritable = v != 1;
        plat::writeMachineFacts(f);
        return true;
    };
    return row;
}

FileRow settingsConf() {
    FileRow row;
    row.name = "settings_conf";
    row.place = [](const Places& p) { return p.machine / "settings.conf"; };
    // The product never writes this file: the write only places the file with writeRaw so that the
    // read can be checked.
    row.writing = Writing::kNever;
    row.bound = kKeyValueBound;
    // The read uses "none" when the key is absent.
    row.read = [](const Places&) { return plat::setting("ULVO_BROADCAST", "none"); };
    row.write = [](const Places& p, int v) {
        return writeRaw(p.machine / "settings.conf", "ULVO_BROADCAST=10.9." + std::to_string(v) + ".255\n");
    };
    return row;
}

FileRow leases() {
    FileRow row;
    row.name = "leases_conf";
    row.place = [](const Places& p) { return p.machine / "leases.conf"; };
    row.bound = kKeyValueBound;
    row.read = [](const Places&) {
        const std::optional<plat::iphlp::AddressEntry> lease = plat::iphlp::leaseOf(kLeaseIndex);
        return lease ? lease->address + "/" + lease->mask : std::string("none");
    };
    row.write = [](const Places&, int v) {
        // The mask's third byte is 256-2v, so it is 254, 252 or 250 for versions 1 to 3, and the
        // address's third byte is v.
        return plat::iphlp::storeLease(kLeaseIndex, plat::iphlp::AddressEntry{"10.4." + std::to_string(v) + ".9",
                                                                "255.255." + std::to_string(256 - 2 * v) + ".0"});
    };
    return row;
}

FileRow adapters() {
    FileRow row;
    row.name = "adapters_conf";
    row.place = [](const Places& p) { return p.machine / "adapters.conf"; };
    row.bound = kKeyValueBound;
    row.read = [](const Places&) {
        std::vector<plat::iphlp::AdapterConfig> list;
        // A list the product cannot read becomes "unreadable" rather than an empty count.
        if (!plat::iphlp::readAdapterConfig(&list)) return std::string("unreadable");
        std::string seen = std::to_string(list.size());
        for (const auto& a : list) seen += "|" + a.description + "," + std::to_string(a.index) + "," + plat::iphlp::macText(a.mac);
        return seen;
    };
    row.write = [](const Places&, int v) {
        plat::iphlp::AdapterConfig a;
        a.description = "Wireless card " + std::to_string(v);
        a.index = 20 + static_cast<uint32_t>(v);
        // Only the last address byte varies: 0x50+v.
        a.mac = {0x02, 0x1a, 0x2b, 0x3c, 0x4d, static_cast<uint8_t>(0x50 + v)};
        a.dhcp = true;
        return plat::iphlp::writeAdapterConfig({a});
    };
    return row;
}

FileRow deviceTable() {
    FileRow row;
    row.name = "dosdevices_table";
    // The entry's file under dosdevices has the device's name in lower case.
    row.place = [](const Places& p) { return p.machine / "dosdevices" / "ulvofile"; };
    row.bound = kKeyValueBound;
    row.read = [](const Places&) {
        std::string target;
        const long rc = plat::dev::queryDosDevice(kDeviceName, &target);
        // The return code is part of the string, so a failing query reads differently from an
        // empty target.
        return std::to_string(rc) + "|" + target;
    };
    // Each definition hides the one before it, so the newest is the version the table holds.
    row.write = [](const Places&, int v) {
        return plat::dev::defineDosDevice(kDeviceName, "\\Device\\Card" + std::to_string(v)) == 0;
    };
    return row;
}

FileRow deviceTableLock() {
    // The lock row sets no read or bound. Its write defines a device so that the product has to
    // take the table's lock.
    FileRow row;
    row.name = "dosdevices_lock";
    row.place = [](const Places& p) { return p.machine / "dosdevices" / ".lock"; };
    row.writing = Writing::kLock;
    row.write = [](const Places&, int v) {
        return plat::dev::defineDosDevice(kDeviceName, "\\Device\\Lock" + std::to_string(v)) == 0;
    };
    return row;
}

FileRow registry() {
    FileRow row;
    row.name = "registry_db";
    row.place = [](const Places& p) { return p.machine / "registry.db"; };
    // Bound of 1 MiB.
    row.bound = 1 << 20;
    // The SQLite write-ahead log and shared-memory files that sit beside the database.
    row.companions = {"registry.db-wal", "registry.db-shm"};
    row.read = [](const Places&) {
        reg::Key key = nullptr;
        // A key that cannot be opened reads as "no key".
        if (reg::openKey(reg::kLocalMachine, kRegistryKey, reg::kQueryValue, &key) != 0) return std::string("no key");
        std::string text;
        const long rc = reg::readText(key, "Name", &text);
        reg::closeKey(key);
        return std::to_string(rc) + "|" + text;
    };
    row.write = [](const Places&, int v) {
        reg::Key key = nullptr;
        if (reg::createKey(reg::kLocalMachine, kRegistryKey, reg::kAllAccess, &key) != 0) return false;
        // For example, v=2 stores "value 14".
        const bool ok = reg::writeText(key, "Name", "value " + std::to_string(v * 7)) == 0;
        reg::closeKey(key);
        return ok;
    };
    return row;
}

// The sealed block sits at the top of the tree, outside the data folder that holds the key.
fs::path sealedBlock(const Places& p) { return p.root / "sealed.block"; }

FileRow userKey() {
    FileRow row;
    row.name = "user_key";
    row.place = [](const Places& p) { return p.dataHome / "ulvo" / "protect" / "user.key"; };
    row.writing = Writing::kCreatedOnce;
    row.bound = 64;
    row.read = [](const Places& p) {
        // A missing block is passed on as an empty string. The read prints the unseal status
        // number before the data.
        const plat::Unsealed opened = plat::unsealForUser(bytesOf(sealedBlock(p)).value_or(""));
        return std::to_string(static_cast<int>(opened.status)) + "|" + opened.data;
    };
    // The first seal makes the key; the block it seals is what a read opens again.
    row.write = [](const Places& p, int) {
        // Every version seals the same text; v is ignored here.
        const std::optional<std::string> sealed = plat::sealForUser("sealed text");
        return sealed && writeRaw(sealedBlock(p), *sealed);
    };
    return row;
}

FileRow instanceLock() {
    FileRow row;
    row.name = "WLumora_Fennick_instance_lock";
    row.place = [](const Places& p) { return p.machine / "WLumora.instance.lock"; };
    row.writing = Writing::kLock;
    // The write's success is what isFirst() reports on a temporary SingleInstance. The temporary
    // is destroyed at the end of this statement.
    row.write = [](const Places&, int) { return plat::SingleInstance("WLumora").isFirst(); };
    return row;
}

// ---- the wizards ----

fs::path reportFile(const Places& p) { return p.work / "0a1b2cconf"; }

// Day v+10 sets each version's block apart. The lines end in CR LF, the block sits between two
// 52-character rules, and a blank line closes it.
std::string reportBlock(int v) {
    const std::string rule(52, '=');
    return "Uploaded Configuration:  as of 4/" + std::to_string(v + 10) + "/2026 9:41:07 AM\r\n" + rule +
           "\r\nAccess Point ID: 0a1b2c\r\nNetwork Name (SSID): net " + std::to_string(v) +
           "\r\nEncryption Key: ********\r\nSetup Password: ********\r\n" + rule + "\r\n\r\n";
}

FileRow uploadReport() {
    FileRow row;
    row.name = "Ostrel_Quenby_upload_report";
    row.place = reportFile;
    // The file grows by appends, and blocks gives the one block that each write must add.
    row.writing = Writing::kAppended;
    row.write = [](const Places& p, int v) { return ostrel::appendUploadReport(reportFile(p), reportBlock(v)); };
    row.blocks = [](int v) { return std::vector<std::string>{reportBlock(v)}; };
    return row;
}

fs::path configFile(const Places& p) { return p.work / "site.cfg"; }

wizard::AP_data configVersion(int v) {
    wizard::AP_data d;
    // The read sets the same scramble table and firmware number 383 before loading, so a saved
    // version can be read back.
    d.FieldScrambleTable = wizard::BuildFieldScrambleTable();
    d.FirmwareVersion = 383;
    d.ApId = "0a1b2" + std::to_string(v);
    d.ConnectionMode = static_cast<int16_t>(v);
    d.WepKey = "key" + std::to_string(v) + "x";
    d.Channel = static_cast<int16_t>(3 + v);
    d.SystemLocation = "room " + std::to_string(100 + v);
    d.Dns1 = {10, 0, static_cast<int16_t>(v), 53, 0};
    d.LocalIpAddress = {192, 168, static_cast<int16_t>(v), 1, 0};
    d.LocalSubnetMask = {255, 255, 255, 0, 0};
    d.DialingMode = 1;
    d.DialToneDetect = 1;
    d.DhcpLeaseSeconds = 3600 * v;
    d.SetupPassword = "setup" + std::to_string(v);
    d.NetworkName = "net " + std::to_string(v);
    return d;
}

FileRow configFileRow() {
    FileRow row;
    row.name = "Ostrel_configuration_file";
    row.place = configFile;
    row.userPicked = true;
    // The bound is the record count times the record length.
    row.bound = static_cast<uint64_t>(ostrel::kCfgRecords) * ostrel::kCfgRecordLength;
    row.read = [](const Places& p) {
        wizard::AP_data d;
        d.FieldScrambleTable = wizard::BuildFieldScrambleTable();
        d.FirmwareVersion = 383;
        // A file the loader rejects reads as "refused".
        if (!ostrel::LoadConfigFile(d, configFile(p))) return std::string("refused");
        return d.ApId + "|" + std::to_string(d.ConnectionMode) + "|" + d.WepKey + "|" + std::to_string(d.Channel) + "|" +
               d.SystemLocation + "|" + std::to_string(d.DhcpLeaseSeconds) + "|" + d.SetupPassword + "|" + d.NetworkName;
    };
    row.write = [](const Places& p, int v) {
        // The third argument is the file's own name, "site.cfg".
        return ostrel::SaveConfigFile(configVersion(v), configFile(p), configFile(p).filename().string());
    };
    return row;
}

// ---- Brissa ----

std::vector<std::string> automationBlocks(int v) {
    const std::string c = kAutomationClass;
    // The three lines one write must append. For example, v=2 gives invoke with method 1, argument
    // 26 and an empty string, between the create and release lines.
    return {"create " + c + "\n", "invoke " + c + " 1 " + std::to_string(v * 13) + " \"\"\n", "release " + c + "\n"};
}

FileRow automationJournal() {
    FileRow row;
    row.name = "Brissa_automation_log";
    row.place = [](const Places&) { return ui::automationJournal(); };
    row.writing = Writing::kAppended;
    // Registers the class before any write, so that create can find it. If create returns nothing,
    // the write fails.
    row.prepare = [](const Places&) { ui::registerAutomationClass(kAutomationClass); };
    row.write = [](const Places&, int v) {
        std::unique_ptr<ui::AutomationObject> object = ui::AutomationObject::create(kAutomationClass);
        if (!object) return false;
        object->invoke(1, {static_cast<int32_t>(v * 13), std::string()});
        return true;
    };
    row.blocks = automationBlocks;
    return row;
}

}  // namespace

const std::vector<FileRow>& fileRows() {
    // Built once on the first call, in this order, and kept for the life of the program.
    static const std::vector<FileRow> rows = {
        vendeloAtStart(), vendeloDialog(),  ispList(),      machineConf(),   settingsConf(),
        leases(),         adapters(),       deviceTable(),  deviceTableLock(), registry(),
        userKey(),        instanceLock(),   uploadReport(), configFileRow(), automationJournal(),
    };
    return rows;
}

// gtest finds this overload by argument lookup, so a row prints as its name.
void PrintTo(const FileRow& row, std::ostream* out) { *out << row.name; }

}  // namespace ulvo::test::files
