/*
 * Keeps per-user settings as keys and typed values in an SQLite database. Each public call builds
 * a TDatabase connection for its own length, wraps its work in a TTransaction and runs TStatement
 * queries on it. A read opens the file read-only and treats a missing file, or one whose
 * user_version is still 0, as empty. A write creates the folder, the file and the tables first.
 * Library failures go through Check and Fail, which raise ERegistryDamaged for a file that is not
 * a database or is corrupt, and ERegistryError otherwise. WriteValues compares its checked values
 * and makes its writes in one immediate transaction, and reports a failure against the index of
 * the write.
 */
#include "platform/settings/Registry.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/settings/UserFolders.h"

namespace Registry {

namespace {

// Another program holding the lock makes a call wait up to 10 seconds before SQLITE_BUSY reaches
// Check and is raised.
constexpr int BusyTimeoutMs = 10000;
constexpr int SchemaVersion = 1;

// Damaged selects the subclass, so callers can tell a corrupt file apart from an ordinary failure;
// both messages name the path.
[[noreturn]] void Fail(const std::string& Path, const std::string& What, bool Damaged = false) {
  if (Damaged)
    throw ERegistryDamaged("The settings database " + Path + " is damaged and cannot be read (" + What +
                           "). Move it away to start again with empty settings.");
  throw ERegistryError("Settings database " + Path + ": " + What);
}

enum class TAccess { Read, Write };

// One connection, open for the length of one call. Opened for reading, it
// changes nothing on disk; HasValues is false when there is nothing to read
// yet (no database, or one without its tables).
class TDatabase {
public:
  explicit TDatabase(TAccess Access) : Path(DatabasePath()) {
    if (Access == TAccess::Read) {
      // A missing file leaves Db null and HasTables false: nothing is opened or created, and the
      // destructor's close of a null handle does nothing.
      if (!UserFolders::PrivateFileExists(Path)) return;
      Open(SQLITE_OPEN_READONLY);
    } else {
      // The folder is everything before the last '/'. It is made private before the file is
      // created in it.
      UserFolders::EnsurePrivateFolder(Path.substr(0, Path.rfind('/')));
      UserFolders::EnsurePrivateFile(Path);
      Open(SQLITE_OPEN_READWRITE);
    }
    try {
      // What a write replaces or deletes, such as a plain key of an earlier
      // version that is sealed now, is overwritten in the file, whatever
      // the library's build default.
      Exec("PRAGMA secure_delete = ON");
      EnsureSchema(Access);
    } catch (...) {
      sqlite3_close(Db);  // the destructor does not run for a failed constructor
      throw;
    }
  }
  ~TDatabase() { sqlite3_close(Db); }
  bool HasValues() const { return HasTables; }
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  // The library's error text is copied before it is freed, then handed to Check, which raises.
  void Exec(const char* Sql) {
    char* Err = nullptr;
    int Rc = sqlite3_exec(Db, Sql, nullptr, nullptr, &Err);
    std::string Msg = Err ? Err : "";
    sqlite3_free(Err);
    if (Rc != SQLITE_OK) Check(Rc, Msg);
  }

  // SQLITE_ROW and SQLITE_DONE count as success so step results pass through. Without Msg, the
  // connection's latest error text is used.
  void Check(int Rc, std::string Msg = {}) {
    if (Rc == SQLITE_OK || Rc == SQLITE_ROW || Rc == SQLITE_DONE) return;
    if (Msg.empty()) Msg = sqlite3_errmsg(Db);
    Fail(Path, WithSystemReason(Rc, Msg), Rc == SQLITE_NOTADB || Rc == SQLITE_CORRUPT);
  }

  sqlite3* Db = nullptr;
  std::string Path;

private:
  // A failed open may still set Db, so its error is read and the handle closed before Fail; a null
  // handle means the library could not allocate one. Extended result codes are off so that Check
  // can compare against primary codes such as SQLITE_CORRUPT.
  void Open(int Flags) {
    if (sqlite3_open_v2(Path.c_str(), &Db, Flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      std::string Msg = Db ? WithSystemReason(sqlite3_errcode(Db), sqlite3_errmsg(Db)) : "out of memory";
      sqlite3_close(Db);
      Fail(Path, Msg);
    }
    sqlite3_busy_timeout(Db, BusyTimeoutMs);
    sqlite3_extended_result_codes(Db, 0);
  }
  // The library's text for a failed open or input/output says what failed;
  // the system's reason says why.
  std::string WithSystemReason(int Rc, std::string Msg) const {
    // Only for SQLITE_CANTOPEN or SQLITE_IOERR with a nonzero errno: a denied open reads, for
    // example, "unable to open database file (Permission denied)".
    const int Err = sqlite3_system_errno(Db);
    if ((Rc == SQLITE_CANTOPEN || Rc == SQLITE_IOERR) && Err != 0) Msg += std::string(" (") + std::strerror(Err) + ")";
    return Msg;
  }
  void EnsureSchema(TAccess Access);
  bool HasTables = false;
};

// A prepared statement with text and blob bindings.
class TStatement {
public:
  // A failed prepare raises through the owner's Check, so no statement object comes into being.
  TStatement(TDatabase& D, const char* Sql) : Owner(D) { Owner.Check(sqlite3_prepare_v2(D.Db, Sql, -1, &S, nullptr)); }
  ~TStatement() { sqlite3_finalize(S); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  void Text(int I, const std::string& V) {
    // SQLITE_TRANSIENT makes the library copy the bytes, so V may go away before Step; the
    // explicit length keeps embedded NUL bytes.
    Owner.Check(sqlite3_bind_text(S, I, V.data(), static_cast<int>(V.size()), SQLITE_TRANSIENT));
  }
  void Blob(int I, const std::string& V) {
    Owner.Check(sqlite3_bind_blob(S, I, V.data(), static_cast<int>(V.size()), SQLITE_TRANSIENT));
  }
  void Int(int I, int V) { Owner.Check(sqlite3_bind_int(S, I, V)); }
  // True while a row is there.
  bool Step() {
    // Errors raise; SQLITE_DONE returns false.
    int Rc = sqlite3_step(S);
    Owner.Check(Rc);
    return Rc == SQLITE_ROW;
  }
  int ColumnInt(int I) { return sqlite3_column_int(S, I); }
  std::string ColumnBlob(int I) {
    const void* P = sqlite3_column_blob(S, I);
    int N = sqlite3_column_bytes(S, I);
    // A zero-length blob can come back as a null pointer; that gives an empty string.
    return P ? std::string(static_cast<const char*>(P), static_cast<size_t>(N)) : std::string();
  }
  sqlite3_stmt* S = nullptr;

private:
  TDatabase& Owner;
};

void TDatabase::EnsureSchema(TAccess Access) {
  int Version = 0;
  {
    TStatement Q(*this, "PRAGMA user_version");
    if (Q.Step()) Version = Q.ColumnInt(0);
  }
  // A newer format is refused for reads as well as writes, since its layout is unknown here.
  if (Version > SchemaVersion)
    Fail(Path, "written by a newer version of the programs (format " + std::to_string(Version) + ")");
  HasTables = Version == SchemaVersion;
  // An empty database gets its tables at the first write; a read finds nothing.
  if (HasTables || Access == TAccess::Read) return;
  // Set before creation; should creation throw, the constructor closes the connection anyway.
  HasTables = true;
  // The version was read before any lock was taken, so another writer may have made the tables
  // meanwhile; IF NOT EXISTS lets this run go through in that case.
  Exec("BEGIN IMMEDIATE");
  // NOCASE makes key paths and names match regardless of ASCII case. The (key, name) primary key
  // allows one value per name, which INSERT OR REPLACE in WriteValues relies on.
  Exec(
      "CREATE TABLE IF NOT EXISTS keys(path TEXT PRIMARY KEY COLLATE NOCASE);"
      "CREATE TABLE IF NOT EXISTS vals(key TEXT NOT NULL COLLATE NOCASE,"
      " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL,"
      " PRIMARY KEY(key, name));"
      "PRAGMA user_version = 1;"
      "COMMIT");
}

// Commits when it reaches its end, rolls back when left by an exception.
class TTransaction {
public:
  // A write takes the write lock at BEGIN, so nothing can come between its checks and its writes;
  // a read uses a deferred BEGIN and sees one snapshot.
  TTransaction(TDatabase& D, bool Write) : Owner(D) { Owner.Exec(Write ? "BEGIN IMMEDIATE" : "BEGIN"); }
  ~TTransaction() {
    // Errors are ignored because this can run while an exception unwinds.
    if (!Done) sqlite3_exec(Owner.Db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    Owner.Exec("COMMIT");
    // Done is set only after COMMIT succeeds; a failed COMMIT leaves the rollback to the
    // destructor.
    Done = true;
  }

private:
  TDatabase& Owner;
  bool Done = false;
};

bool KeyExistsIn(TDatabase& D, const std::string& Key) {
  // The empty key is the root, which exists without a row.
  if (Key.empty()) return true;
  TStatement Q(D, "SELECT 1 FROM keys WHERE path = ?");
  Q.Text(1, Key);
  return Q.Step();
}

void CreateKeyIn(TDatabase& D, const std::string& Key) {
  TStatement Ins(D, "INSERT OR IGNORE INTO keys(path) VALUES(?)");
  // For "A\B\C": a backslash is found at 1, so "A" is inserted; then one at 3 gives "A\B"; then
  // npos gives the whole key and the loop ends. The search starts at P+1 so a found backslash is
  // not found again. The reset lets the statement be bound again.
  for (size_t P = 0; P != std::string::npos;) {
    P = Key.find('\\', P + 1);
    Ins.Text(1, Key.substr(0, P));
    Ins.Step();
    sqlite3_reset(Ins.S);
  }
}

// The key is normalized and the name is used as given. A stored type outside the three known ones
// counts as damage.
std::optional<TValue> ReadValueIn(TDatabase& D, const std::string& Key, const std::string& Name) {
  TStatement Q(D, "SELECT type, data FROM vals WHERE key = ? AND name = ?");
  Q.Text(1, NormalizeKey(Key));
  Q.Text(2, Name);
  if (!Q.Step()) return std::nullopt;
  int Type = Q.ColumnInt(0);
  if (Type != int(TValueType::String) && Type != int(TValueType::Binary) && Type != int(TValueType::Number))
    Fail(D.Path, "value '" + Name + "' has an unknown type", true);
  return TValue{static_cast<TValueType>(Type), Q.ColumnBlob(1)};
}

// strtoll must consume the whole string without ERANGE, and a leading blank, which strtoll would
// skip, is refused: "12" and "+5" pass, " 12", "12a" and twenty nines fail.
bool IsNumber(const std::string& S) {
  if (S.empty()) return false;
  char* End = nullptr;
  errno = 0;
  std::strtoll(S.c_str(), &End, 10);
  return errno == 0 && *End == '\0' && !std::isspace(static_cast<unsigned char>(S[0]));
}

}  // namespace

std::string DatabasePath() { return UserFolders::ConfigHome() + "/Tessaro/registry.db"; }

// "\A\\B\" becomes "A\B": a backslash is dropped when Out is empty or already ends in one, and a
// trailing one is removed last.
std::string NormalizeKey(const std::string& Key) {
  std::string Out;
  for (char C : Key) {
    if (C == '\\' && (Out.empty() || Out.back() == '\\')) continue;
    Out += C;
  }
  if (!Out.empty() && Out.back() == '\\') Out.pop_back();
  return Out;
}

bool KeyExists(const std::string& Key) {
  TDatabase D(TAccess::Read);
  // Without a database only the root exists.
  if (!D.HasValues()) return NormalizeKey(Key).empty();
  TTransaction T(D, false);
  bool Found = KeyExistsIn(D, NormalizeKey(Key));
  T.Commit();
  return Found;
}

void CreateKey(const std::string& Key) {
  std::string K = NormalizeKey(Key);
  // The root needs no row, so no database is opened for it.
  if (K.empty()) return;
  TDatabase D(TAccess::Write);
  TTransaction T(D, true);
  CreateKeyIn(D, K);
  T.Commit();
}

std::optional<TValue> ReadValue(const std::string& Key, const std::string& Name) {
  TDatabase D(TAccess::Read);
  if (!D.HasValues()) return std::nullopt;
  TTransaction T(D, false);
  std::optional<TValue> Out = ReadValueIn(D, Key, Name);
  T.Commit();
  return Out;
}

void WriteValue(const std::string& Key, const std::string& Name, const TValue& Value) {
  WriteValues({{Key, Name, Value}});
}

bool WriteValues(const std::vector<TValueWrite>& Writes, const std::vector<TValueCheck>& Checks) {
  // Numbers are checked before the database is opened, so bad input touches no file.
  for (const TValueWrite& W : Writes)
    if (W.Value.Type == TValueType::Number && !IsNumber(W.Value.Data))
      throw ERegistryError("A number value needs a decimal integer, not '" + W.Value.Data + "'");
  // With no writes, the Checks are not evaluated.
  if (Writes.empty()) return true;
  TDatabase D(TAccess::Write);
  TTransaction T(D, true);
  // Returning false leaves T uncommitted; its destructor rolls back.
  for (const TValueCheck& C : Checks)
    if (ReadValueIn(D, C.Key, C.Name) != C.Expected) return false;  // rolled back: nothing written
  // Which write a failure belongs to, so the caller can name its key or value.
  auto At = [](size_t Index, bool AtKey, const std::function<void()>& Step) {
    try {
      Step();
    } catch (const ERegistryDamaged&) {
      throw;
    } catch (const ERegistryError& E) {
      throw ERegistryWriteFailed(E.Message, Index, AtKey);
    }
  };
  TStatement Q(D, "INSERT OR REPLACE INTO vals(key, name, type, data) VALUES(?, ?, ?, ?)");
  for (size_t I = 0; I < Writes.size(); ++I) {
    const TValueWrite& W = Writes[I];
    // Normalized once, so the keys row and the vals row carry the same key.
    const std::string K = NormalizeKey(W.Key);
    if (!K.empty()) At(I, true, [&] { CreateKeyIn(D, K); });
    At(I, false, [&] {
      Q.Text(1, K);
      Q.Text(2, W.Name);
      Q.Int(3, static_cast<int>(W.Value.Type));
      Q.Blob(4, W.Value.Data);
      Q.Step();
      // The reset lets the next iteration bind new values.
      sqlite3_reset(Q.S);
    });
  }
  // The values take effect here; a failure is the first value's to name.
  At(0, false, [&] { T.Commit(); });
  return true;
}

bool DeleteValue(const std::string& Key, const std::string& Name) {
  TDatabase D(TAccess::Write);
  TTransaction T(D, true);
  TStatement Q(D, "DELETE FROM vals WHERE key = ? AND name = ?");
  Q.Text(1, NormalizeKey(Key));
  Q.Text(2, Name);
  Q.Step();
  // This counts the rows changed by the DELETE on this connection, read before COMMIT runs.
  bool Deleted = sqlite3_changes(D.Db) > 0;
  T.Commit();
  return Deleted;
}

}  // namespace Registry
