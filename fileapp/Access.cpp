#include "fileapp/Access.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Brenvik {

namespace {

// An ACL that is freed when it goes; null when it could not be read.
class TAcl {
public:
  explicit TAcl(acl_t A) : FAcl(A) {}
  ~TAcl() {
    if (FAcl) acl_free(FAcl);
  }
  TAcl(const TAcl&) = delete;
  TAcl& operator=(const TAcl&) = delete;
  acl_t Get() const { return FAcl; }
  explicit operator bool() const { return FAcl != nullptr; }

private:
  acl_t FAcl;
};

// The file system keeps no ACLs (ENOTSUP is the same number on Linux).
bool NoAcls(int Err) { return Err == EOPNOTSUPP; }

// What a file system without modes, owners or ACLs answers (exFAT, FAT),
// also where it shows every file as its mounter's, so the runner owns none.
bool NotKept(int Err) { return Err == EPERM || Err == ENOSYS || Err == EOPNOTSUPP; }

// The owning group's entry gives nothing: the output is not in that group.
bool ClearGroupEntry(acl_t Acl) {
  acl_entry_t Entry;
  for (int Which = ACL_FIRST_ENTRY; acl_get_entry(Acl, Which, &Entry) == 1; Which = ACL_NEXT_ENTRY) {
    acl_tag_t Tag;
    if (acl_get_tag_type(Entry, &Tag) != 0) return false;
    if (Tag != ACL_GROUP_OBJ) continue;
    acl_permset_t Rights;
    return acl_get_permset(Entry, &Rights) == 0 && acl_clear_perms(Rights) == 0 && acl_set_permset(Entry, Rights) == 0;
  }
  errno = EINVAL;
  return false;
}

// Whether the file has ACL entries beyond its permission bits.
bool HasExtendedAcl(int Fd) {
  const TAcl Acl(acl_get_fd(Fd));
  return Acl && acl_equiv_mode(Acl.Get(), nullptr) != 0;
}

}  // namespace

bool GrantsNoMoreThan(const struct stat& Out, const struct stat& Source) {
  // The owner's bits for the owner, else the group's for a member of the
  // group, else the others'.
  const auto Rights = [](const struct stat& St, bool Owns, bool Member) -> unsigned {
    const unsigned Bits = St.st_mode & 0777;
    return Owns ? Bits >> 6 : Member ? (Bits >> 3) & 7 : Bits & 7;
  };
  for (unsigned Case = 0; Case < 16; ++Case) {
    const bool OwnsOut = Case & 1, OwnsSource = Case & 2, InOutGroup = Case & 4, InSourceGroup = Case & 8;
    // The same owner or group is someone's for both files or for neither.
    if (Out.st_uid == Source.st_uid && OwnsOut != OwnsSource) continue;
    if (Out.st_gid == Source.st_gid && InOutGroup != InSourceGroup) continue;
    if (OwnsOut && Out.st_uid == ::geteuid()) continue;  // who made it
    if (Rights(Out, OwnsOut, InOutGroup) & ~Rights(Source, OwnsSource, InSourceGroup)) return false;
  }
  return true;
}

std::string GiveAccessOf(int SourceFd, const struct stat& Source, int OutFd) {
  const uid_t Owner = ::geteuid() == 0 ? Source.st_uid : static_cast<uid_t>(-1);
  const bool GroupGiven = ::fchown(OutFd, Owner, Source.st_gid) == 0;
  // Only the permission bits: set-id bits of a file someone else left must
  // not reach a file owned by whoever codes it.
  mode_t Mode = Source.st_mode & 0777;
  if (!GroupGiven) Mode &= ~static_cast<mode_t>(070);
  int Err = 0;
  const TAcl Acl(acl_get_fd(SourceFd));
  if (Acl) {
    // The ACL sets the permission bits with it (the group's bits show its
    // mask); an fchmod after it would change that mask.
    if (!GroupGiven && !ClearGroupEntry(Acl.Get())) return std::strerror(errno);
    if (acl_set_fd(OutFd, Acl.Get()) == 0) return "";
    Err = errno;
  } else if (!NoAcls(errno)) {
    return std::strerror(errno);
  } else if (::fchmod(OutFd, Mode) != 0) {
    Err = errno;
  }
  if (Err != 0 && !NotKept(Err)) return std::strerror(Err);
  struct stat Now;
  if (::fstat(OutFd, &Now) != 0) return std::strerror(errno);
  if (Err == 0 && (Now.st_mode & 07777) == Mode) return "";
  // The file system has access of its own for every file: it will do as
  // long as it lets nobody in whom the source kept out.
  if (GrantsNoMoreThan(Now, Source) && !HasExtendedAcl(OutFd)) return "";
  return Err != 0 ? std::strerror(Err) : "the file system gives it more access than its source has";
}

}  // namespace Brenvik
