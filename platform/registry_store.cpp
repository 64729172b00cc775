#include "platform/registry_store.h"

#include "platform/blocking.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine.h"
#include "platform/whole_file.h"

namespace ulvo::plat::reg::detail {
namespace {

// Long enough for another program's transaction to finish; short enough not to look hung.
constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS reg_key(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    UNIQUE(parent, folded));
CREATE INDEX IF NOT EXISTS reg_key_order ON reg_key(parent, id);
CREATE TABLE IF NOT EXISTS reg_value(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, folded));
CREATE INDEX IF NOT EXISTS reg_value_order ON reg_value(key, id);
INSERT OR IGNORE INTO reg_key(id, parent, name, folded)
    VALUES(1, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),
          (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user');
)sql";

}  // namespace

std::recursive_mutex& Store::mutex() {
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

// Never destroyed: programs may touch the registry from static destructors and from
// threads that outlive main.
Store& Store::instance() {
    static Store* store = new Store;
    return *store;
}

bool Store::ready() {
    // A forked child must not use its parent's connection (nor close it, which would
    // remove files the parent still uses); it starts one of its own.
    if (db_ != nullptr && pid_ != getpid()) abandon();
    if (db_ != nullptr && depth > 0) return true;
    const std::filesystem::path file = machineFolder() / "registry.db";
    if (db_ != nullptr && file == file_) return true;
    close();
    open(file);
    return db_ != nullptr;
}

void Store::open(const std::filesystem::path& file) {
    // Created here first so that the file is private to the user from its first byte. SQLite
    // opens whatever it is given, and the files it keeps beside the database too: a FIFO or a
    // link in any of their places is checked for here, since SQLite would wait on it or write
    // through it.
    int fd = openRegularFile(file, O_RDWR | O_CREAT);
    if (fd < 0) return;
    ::close(fd);
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path beside = file;
        beside += companion;
        fd = openRegularFile(beside, O_RDONLY);
        if (fd < 0 && errno != ENOENT) return;
        if (fd >= 0) ::close(fd);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;
    }
    db_ = db;
    file_ = file;
    pid_ = getpid();
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    bool ok = exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") &&
              exec("BEGIN IMMEDIATE");
    if (ok) {
        ok = exec(kSchema);
        ok = exec(ok ? "COMMIT" : "ROLLBACK") && ok;
    }
    if (!ok) close();
}

void Store::close() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
    file_.clear();
    depth = 0;
}

void Store::abandon() {
    statements_.clear();
    db_ = nullptr;
    file_.clear();
    depth = 0;
}

sqlite3_stmt* Store::statement(const char* sql) {
    if (db_ == nullptr) return nullptr;
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

bool Store::exec(const char* sql) {
    BlockingCall mark("registry database", Blocking::kRegistryDatabase);
    return db_ != nullptr && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement::~Statement() {
    if (stmt_ == nullptr) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Statement& Statement::bind(int index, int64_t value) {
    if (stmt_ != nullptr) sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    if (stmt_ != nullptr) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

Statement& Statement::bindBlob(int index, const void* data, uint32_t size) {
    // A null pointer would bind NULL; an empty value is an empty blob.
    static const char kEmpty = 0;
    if (stmt_ != nullptr) {
        sqlite3_bind_blob(stmt_, index, size > 0 ? data : &kEmpty, static_cast<int>(size),
                          SQLITE_TRANSIENT);
    }
    return *this;
}

int Statement::step() {
    // Another program's write holds the database for up to the busy time-out.
    BlockingCall mark("registry database", Blocking::kRegistryDatabase);
    return stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_ERROR;
}

int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p != nullptr ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                        : std::string();
}

const void* Statement::blob(int column) const { return sqlite3_column_blob(stmt_, column); }

uint32_t Statement::bytes(int column) const {
    return static_cast<uint32_t>(sqlite3_column_bytes(stmt_, column));
}

bool beginLevel(Store& store, bool writing, bool* outermost) {
    *outermost = store.depth == 0;
    const char* sql = !*outermost ? "SAVEPOINT ulvo" : writing ? "BEGIN IMMEDIATE" : "BEGIN";
    if (!store.exec(sql)) return false;
    ++store.depth;
    return true;
}

bool endLevel(Store& store, bool outermost, bool commit) {
    --store.depth;
    if (commit && store.exec(outermost ? "COMMIT" : "RELEASE ulvo")) return true;
    store.exec(outermost ? "ROLLBACK" : "ROLLBACK TO ulvo; RELEASE ulvo");
    return false;
}

Scope::Scope(Store& store, Kind kind) : store_(store) {
    ok_ = beginLevel(store_, kind == kWriting, &outermost_);
}

bool Scope::commit() {
    if (!ok_ || done_) return false;
    done_ = true;
    return endLevel(store_, outermost_, true);
}

Scope::~Scope() {
    if (ok_ && !done_) endLevel(store_, outermost_, false);
}

}  // namespace ulvo::plat::reg::detail
