/*
 * Seals and unseals strings with libsodium's secretbox under a per-user master key kept in a
 * private file. Seal and Unseal each start the library, then load the key into a TMasterKey that
 * wipes itself when the call ends. LoadMasterKey makes the key's folder private, reads the key
 * file, and creates the file when it is missing. File-system failures surface as EDataProtection
 * carrying the path and the system's reason.
 */
#include "platform/settings/DataProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/settings/UserFolders.h"

namespace DataProtection {

namespace {

constexpr size_t KeySize = crypto_secretbox_KEYBYTES;
constexpr size_t NonceSize = crypto_secretbox_NONCEBYTES;
constexpr size_t MacSize = crypto_secretbox_MACBYTES;

void InitSodium() {
  if (sodium_init() < 0) throw EDataProtection("The data-protection library cannot start");
}

// The key lives only as long as one call and is wiped when it goes.
struct TMasterKey {
  std::array<unsigned char, KeySize> Bytes{};
  // The destructor also runs when LoadMasterKey throws, so the key bytes never outlast the call.
  ~TMasterKey() { sodium_memzero(Bytes.data(), Bytes.size()); }
};

[[noreturn]] void Fail(const std::string& What, const std::string& Path, int Err) {
  throw EDataProtection(What + " " + Path + ": " + std::strerror(Err));
}

bool ReadKeyFile(const std::string& Path, TMasterKey& Key) {
  // O_NOFOLLOW makes the open fail on a symbolic link; only ENOENT is taken to mean there is no
  // key yet.
  int Fd = open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) {
    if (errno == ENOENT) return false;
    Fail("Cannot open the protection key", Path, errno);
  }
  struct stat St {};
  ssize_t N = -1;
  // A file that cannot be examined, is not regular, or has any other size leaves N at -1, and this
  // is reported below as damage. The mask 0700 keeps the owner's bits, so mode 0644 becomes 0600.
  if (fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_size == static_cast<off_t>(KeySize)) {
    // Loosened by hand or by a copy: made private again through the
    // descriptor, so the file repaired is the file read.
    if ((St.st_mode & 077) != 0 && fchmod(Fd, St.st_mode & 0700) != 0) {
      const int Err = errno;
      close(Fd);
      Fail("Cannot make the protection key private", Path, Err);
    }
    N = read(Fd, Key.Bytes.data(), KeySize);
  }
  close(Fd);
  if (N != static_cast<ssize_t>(KeySize))
    throw EDataProtection("The protection key " + Path + " is damaged (it must hold exactly 32 bytes)");
  return true;
}

// Writes a fresh key under a temporary name and links it into place, so a
// second program starting at the same moment either wins or reads ours.
void CreateKeyFile(const std::string& Path) {
  TMasterKey Key;
  randombytes_buf(Key.Bytes.data(), Key.Bytes.size());
  std::string Temp = Path + ".XXXXXX";
  int Fd = mkostemp(Temp.data(), O_CLOEXEC);  // 0600
  if (Fd < 0) Fail("Cannot create the protection key", Path, errno);
  bool Ok = write(Fd, Key.Bytes.data(), KeySize) == static_cast<ssize_t>(KeySize) && fsync(Fd) == 0;
  // errno is saved here because close can overwrite it.
  int Err = errno;
  close(Fd);
  // EEXIST means another program linked its key first. This counts as success, and the caller then
  // reads that program's key.
  if (Ok && link(Temp.c_str(), Path.c_str()) != 0 && errno != EEXIST) {
    Ok = false;
    Err = errno;
  }
  // The temporary name is removed in every case; on success, the key lives on under Path.
  unlink(Temp.c_str());
  if (!Ok) Fail("Cannot create the protection key", Path, Err);
}

void LoadMasterKey(TMasterKey& Key) {
  std::string Path = MasterKeyPath();
  UserFolders::EnsurePrivateFolder(Path.substr(0, Path.rfind('/')));
  if (ReadKeyFile(Path, Key)) return;
  CreateKeyFile(Path);
  // The second read picks up whichever key won the race.
  if (!ReadKeyFile(Path, Key)) throw EDataProtection("The protection key " + Path + " vanished while it was made");
}

}  // namespace

std::string MasterKeyPath() { return UserFolders::DataHome() + "/Tessaro/protection.key"; }

bool LooksSealed(const std::string& Value) {
  // A value shorter than prefix, nonce and tag is not a sealed value. Sealing an empty text
  // already gives 4 + 24 + 16 = 44 bytes.
  return Value.size() >= SealPrefix.size() + NonceSize + MacSize &&
         Value.compare(0, SealPrefix.size(), SealPrefix) == 0;
}

std::string Seal(const std::string& Plain) {
  InitSodium();
  TMasterKey Key;
  LoadMasterKey(Key);
  std::string Out(SealPrefix.size() + NonceSize + MacSize + Plain.size(), '\0');
  auto* P = reinterpret_cast<unsigned char*>(Out.data());
  std::memcpy(P, SealPrefix.data(), SealPrefix.size());
  unsigned char* Nonce = P + SealPrefix.size();
  randombytes_buf(Nonce, NonceSize);
  // Writes the tag and the cipher text right after the nonce. Sealing "abc" gives 4 + 24 + 16 + 3
  // = 47 bytes.
  crypto_secretbox_easy(Nonce + NonceSize, reinterpret_cast<const unsigned char*>(Plain.data()), Plain.size(), Nonce,
                        Key.Bytes.data());
  return Out;
}

std::string Unseal(const std::string& Sealed) {
  if (!LooksSealed(Sealed)) throw EDataProtection("The value is not in the sealed form of this version");
  InitSodium();
  TMasterKey Key;
  LoadMasterKey(Key);
  const auto* Nonce = reinterpret_cast<const unsigned char*>(Sealed.data()) + SealPrefix.size();
  // The LooksSealed check above guarantees that BoxSize is at least the tag size, so the plain
  // size cannot wrap around.
  size_t BoxSize = Sealed.size() - SealPrefix.size() - NonceSize;
  std::string Out(BoxSize - MacSize, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(Out.data()), Nonce + NonceSize, BoxSize, Nonce,
                                 Key.Bytes.data()) != 0)
    throw EDataProtection(
        "The value cannot be unsealed: it was sealed for another user or another protection key, or it was altered");
  return Out;
}

}  // namespace DataProtection
