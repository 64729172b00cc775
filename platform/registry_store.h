// The registry's SQLite store: one connection per process, opened on first use in the
// machine folder, and the statement and transaction helpers the registry calls use.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ulvo::plat::reg::detail {

constexpr int64_t kLocalMachineId = 1;
constexpr int64_t kCurrentUserId = 2;

class Store {
public:
    // Every registry call, and a Transaction for its whole life, holds this lock.
    static std::recursive_mutex& mutex();
    static Store& instance();

    // Opens the connection when needed; false when the store cannot be used. Call with the
    // lock held.
    bool ready();
    sqlite3* db() const { return db_; }
    sqlite3_stmt* statement(const char* sql);
    bool exec(const char* sql);

    // Open transaction scopes on the thread that holds the lock.
    int depth = 0;

private:
    void open(const std::filesystem::path& file);
    void close();
    void abandon();

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    pid_t pid_ = 0;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// One prepared statement in use; reset when it goes out of scope.
class Statement {
public:
    Statement(Store& store, const char* sql) : stmt_(store.statement(sql)) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, const void* data, uint32_t size);
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step();
    int64_t integer(int column) const;
    std::string text(int column) const;
    const void* blob(int column) const;
    uint32_t bytes(int column) const;

private:
    sqlite3_stmt* stmt_;
};

// Begins a transaction, or a savepoint inside the one open on this thread; false when the
// store refused. *outermost tells which.
bool beginLevel(Store& store, bool writing, bool* outermost);
// Commits or rolls back what beginLevel began; false when it did not commit (a failed
// commit rolls back).
bool endLevel(Store& store, bool outermost, bool commit);

// A single registry call: its own transaction, or a savepoint inside an open one, so
// that the call changes everything it means to or nothing. Reads take a snapshot.
class Scope {
public:
    enum Kind { kReading, kWriting };
    Scope(Store& store, Kind kind);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool ok() const { return ok_; }
    bool commit();

private:
    Store& store_;
    bool outermost_ = false;
    bool ok_ = false;
    bool done_ = false;
};

}  // namespace ulvo::plat::reg::detail
