// Path helpers and the file collector.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "fileapp/PathNames.h"
#include "fileapp/FileRun.h"
#include "tests/support/TempFolder.h"
#include "platform/core/FormData.h"
#include "fileapp/Folders.h"
#include "fileapp/findfile.h"

using namespace Brenvik;
using namespace TestSupport;

namespace {

// One row of the path table: the input S and what StripPath, GetExtension and StripExtension must
// return for it.
struct TPathCase {
  std::string S, Path, Extension, WithoutExtension;
};

TEST(PathHelpers, CutAtTheLastSeparator) {
  // The table expects the extension to be whatever follows the last '.', even inside a folder name
  // ("/a.b/file" gives "b/file"). With no dot at all the whole input comes back ("/a/b" gives
  // "/a/b"), and ".hidden" loses everything when its extension is stripped.
  const TPathCase Cases[] = {
      {"/a/b.txt", "b.txt", "txt", "/a/b"},
      {"b.txt", "b.txt", "txt", "b"},
      {"/a/", "", "/a/", "/a/"},
      {"/a/b.txt.Encrypted", "b.txt.Encrypted", "Encrypted", "/a/b.txt"},
      {"/a.b/file", "file", "b/file", "/a"},
      {"/a/b", "b", "/a/b", "/a/b"},
      {"/a/b.", "b.", "", "/a/b"},
      {"/docs/report.ENCRYPTED", "report.ENCRYPTED", "ENCRYPTED", "/docs/report"},
      {"", "", "", ""},
      {".hidden", ".hidden", "hidden", ""},
  };
  // All three helpers are checked on every row, and streaming C.S names the input that failed.
  for (const auto& C : Cases) {
    EXPECT_EQ(StripPath(C.S), C.Path) << C.S;
    EXPECT_EQ(GetExtension(C.S), C.Extension) << C.S;
    EXPECT_EQ(StripExtension(C.S), C.WithoutExtension) << C.S;
  }
}

// The choice of a file, the folder choices and the folder run all tell an
// encrypted file by this one test; the encrypted name always passes it.
TEST(PathHelpers, EncryptedNamesByTheirLastExtension) {
  // Only "Encrypted" after the last dot, with exact case and no trailing space, counts. A bare
  // "Encrypted" passes but "/a/Encrypted" does not.
  const std::pair<std::string, bool> Cases[] = {
      {"/a/b.txt.Encrypted", true}, {"b.Encrypted", true},      {"Encrypted", true},
      {"/a/Encrypted", false},      {"/a/b.encrypted", false},  {"/a/b.Encrypted.txt", false},
      {"/a.Encrypted/b", false},    {"/a/b.Encrypted ", false}, {"", false},
  };
  for (const auto& [Name, Encrypted] : Cases) EXPECT_EQ(IsEncryptedName(Name), Encrypted) << Name;
  // The round trip must give back the plain name even for "" and for "x.Encrypted", which already
  // passes the test before EncryptedName is applied.
  for (const std::string Plain : {"/a/b.txt", "/a/b", "", "x.Encrypted"}) {
    EXPECT_TRUE(IsEncryptedName(EncryptedName(Plain))) << Plain;
    EXPECT_EQ(DecryptedName(EncryptedName(Plain)), Plain);
  }
}

// The string is 1 + 278 + 1 + 16 + 4 = 300 characters, so the last '/' sits at index 279.
// StripPath keeps the final 20 characters, and StripExtension drops ".ext", leaving 296.
TEST(PathHelpers, SeparatorsBeyondTheShortStringLimitCount) {
  // 300 characters with the last "/" at position 280 (counting from 1).
  std::string S = "/" + std::string(278, 'd') + "/" + std::string(16, 'n') + ".ext";
  // These asserts pin the arithmetic of the built string, so the expectations below rest on known
  // positions.
  ASSERT_EQ(S.size(), 300u);
  ASSERT_EQ(S.rfind('/'), 279u);
  EXPECT_EQ(StripPath(S), std::string(16, 'n') + ".ext");
  EXPECT_EQ(StripPath(S).size(), 20u);
  EXPECT_EQ(GetExtension(S), "ext");
  EXPECT_EQ(StripExtension(S), S.substr(0, 296));
}

TEST(Collector, MaskMatching) {
  const struct {
    const char *Name, *Mask;
    bool Match;
  } Cases[] = {
      {"a.txt", "*.*", true},     {"README", "*.*", true},     {".profile", "*.*", true}, {"a.txt", "*.txt", true},
      {"a.txt2", "*.txt", false}, {"README", "READ*.*", true}, {"b.txt", "a.*", false},   {"a1.c", "a?.c", true},
  };
  // "*.*" must match names with no dot ("README") and names that start with one, "*.txt" must not
  // match "a.txt2", and '?' stands for exactly one character.
  for (const auto& C : Cases) EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Match) << C.Name << " " << C.Mask;
}

// Checks the collector's order: for every folder, the files below it form
// one unbroken run whose first entries are the folder's own files.
void ExpectDepthFirst(const TStringVector& Found) {
  // Below maps each folder prefix, ending in '/', to the indices of every file anywhere beneath
  // it. Own holds only the files directly inside that folder.
  std::map<std::string, std::vector<size_t>> Below, Own;
  for (size_t I = 0; I < Found.size(); ++I) {
    const std::string& F = Found[I];
    // rfind('/') + 1 keeps the trailing separator; for a name with no '/' it is npos + 1, which is
    // 0, so the file lands under the empty prefix.
    Own[F.substr(0, F.rfind('/') + 1)].push_back(I);
    // Each '/' in the path ends one enclosing folder, so "/t/D/a.txt" is filed under "/", "/t/"
    // and "/t/D/". The P + 1 < size check stops a trailing '/' from counting the entry as a folder
    // of itself.
    for (size_t P = F.find('/'); P != std::string::npos && P + 1 < F.size(); P = F.find('/', P + 1))
      Below[F.substr(0, P + 1)].push_back(I);
  }
  for (const auto& [Folder, Idx] : Below) {
    // Indices are pushed in rising order, so front and back are the smallest and largest. Their
    // span equals the count only when no outside file breaks the run.
    EXPECT_EQ(Idx.back() - Idx.front() + 1, Idx.size()) << "files below " << Folder << " are split";
    const auto& O = Own[Folder];
    // The folder's own files must fill the first O.size() places of that run.
    for (size_t K = 0; K < O.size(); ++K) EXPECT_EQ(O[K], Idx.front() + K) << Folder << " own file not first";
  }
}

// The mask "*.*" must also yield "d", which has no extension, and "e.Encrypted", so every file
// written is expected back.
TEST(Collector, FilesComeBeforeSubFoldersDepthFirst) {
  TTempFolder T;
  const std::string D = T / "D/";
  MakeFolder(D + "S/T");
  MakeFolder(D + "U");
  for (const char* N : {"a.txt", "b.txt", "S/c.txt", "S/T/d", "S/e.Encrypted", "U/f.txt"}) WriteFile(D + N, N);

  TFindFile F;
  F.FindFiles(D, "*.*");
  const TStringVector& Found = F.FoundList();
  EXPECT_EQ(std::set<std::string>(Found.begin(), Found.end()),
            (std::set<std::string>{D + "a.txt", D + "b.txt", D + "S/c.txt", D + "S/T/d", D + "S/e.Encrypted",
                                   D + "U/f.txt"}));
  // The set comparison would hide duplicates, and the count rules them out.
  EXPECT_EQ(Found.size(), 6u);
  ExpectDepthFirst(Found);
}

TEST(Collector, HiddenFilesYesHiddenFoldersLinksAndSpecialFilesNo) {
  TTempFolder T;
  const std::string D = T.Path();
  MakeFolder(D + ".secret");
  MakeFolder(D + "real");
  WriteFile(D + ".hidden", "h");
  WriteFile(D + ".secret/inside", "i");
  WriteFile(D + "real/r", "r");
  ASSERT_EQ(symlink((D + "real").c_str(), (D + "link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink((D + ".hidden").c_str(), (D + "link-to-file").c_str()), 0);
  ASSERT_EQ(symlink((D + "nowhere").c_str(), (D + "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((D + "pipe").c_str(), 0600), 0);

  TFindFile F;
  F.FindFiles(D, "*.*");
  const TStringVector& Found = F.FoundList();
  // The hidden folder, all three symbolic links (to a folder, to a file and dangling) and the
  // named pipe are left out. The hidden regular file and the file inside a real folder remain.
  EXPECT_EQ(std::set<std::string>(Found.begin(), Found.end()), (std::set<std::string>{D + ".hidden", D + "real/r"}));
  EXPECT_EQ(Found.size(), 2u);
}

TEST(Collector, EmptyMissingAndDoubledSeparator) {
  TTempFolder T;
  TFindFile F;
  // Seeding the list with "stale" shows that a search replaces the list even when it finds nothing
  // or cannot open the folder.
  F.SetFoundList({"stale"});
  F.FindFiles(T.Path(), "*.*");
  EXPECT_TRUE(F.FoundList().empty());

  F.SetFoundList({"stale"});
  F.FindFiles(T / "missing/", "*.*");
  EXPECT_TRUE(F.FoundList().empty());

  // A root folder reaches the collector with a second separator; the paths
  // carry both and every sub-folder is still scanned.
  MakeFolder(T / "sub");
  WriteFile(T / "top", "t");
  WriteFile(T / "sub/inner", "i");
  F.FindFiles(T.Path() + "/", "*.*");
  const TStringVector& Found = F.FoundList();
  EXPECT_EQ(std::set<std::string>(Found.begin(), Found.end()),
            (std::set<std::string>{T.Path() + "/top", T.Path() + "/sub/inner"}));
  // Each path is opened again to show that the doubled separator still names a readable file.
  for (const auto& Path : Found) EXPECT_EQ(ReadFile(Path), StripPath(Path) == "top" ? "t" : "i");
}

TEST(Collector, PathsLongerThan300Characters) {
  TTempFolder T;
  // The path grows by 41-character levels until it reaches 300. For a 20-character root that takes
  // 7 levels, giving 307.
  std::string Deep = T.Path();
  while (Deep.size() < 300) Deep += std::string(40, 'd') + "/";
  MakeFolder(Deep);
  WriteFile(Deep + "leaf.txt", "deep");
  TFindFile F;
  F.FindFiles(T.Path(), "*.*");
  // The result must be exactly one entry, so the intermediate folders add nothing to the list.
  ASSERT_EQ(F.FoundList(), TStringVector{Deep + "leaf.txt"});
  EXPECT_GT(F.FoundList()[0].size(), 300u);
  EXPECT_EQ(StripPath(F.FoundList()[0]), "leaf.txt");
}

// What cannot be read is still left out, but noted with the system's
// reason, so that a run can say so.
TEST(Collector, WhatCannotBeReadIsNotedWithItsReason) {
  // 0311 lets a folder be entered but not listed. 0644 lets it be listed, but its entries cannot
  // be examined or entered, so both f.txt and sub/ are noted. ".hidden" is closed, yet it is never
  // visited, so nothing is noted for it.
  struct {
    const char* Folder;
    mode_t Mode;
    TStringVector LeftOut;  // below the chosen folder
  } Cases[] = {
      {"closed", 0000, {"closed/"}},
      {"nolist", 0311, {"nolist/"}},                            // enterable, not listable
      {"nosearch", 0644, {"nosearch/f.txt", "nosearch/sub/"}},  // listable, its entries cannot be looked at
      {".hidden", 0000, {}},                                    // never entered anyway
      {"open", 0755, {}},
  };
  TTempFolder T;
  // The root must be enterable by the other user, or the whole search would fail at its start.
  ASSERT_EQ(chmod(T.Path().c_str(), 0755), 0);
  WriteFile(T / "a.txt", "a");
  for (const auto& C : Cases) {
    MakeFolder(T / C.Folder + "/sub");
    WriteFile(T / C.Folder + "/f.txt", "f");
    WriteFile(T / C.Folder + "/sub/g.txt", "g");
  }
  // Modes are changed only after every file is written, since writing into a closed folder would
  // fail.
  for (const auto& C : Cases) ASSERT_EQ(chmod((T / C.Folder).c_str(), C.Mode), 0);

  TFindFile F;
  {
    // The search runs as another user because root ignores these modes. When that switch is
    // impossible, the test is skipped.
    TAsNobody Nobody;
    if (!Nobody.Active()) GTEST_SKIP() << "root cannot act as another user here, and root reads every folder";
    F.FindFiles(T.Path(), "*.*");
  }
  // Open modes are restored so that the later searches in this test can enter every folder.
  for (const auto& C : Cases) chmod((T / C.Folder).c_str(), 0755);

  const TStringVector& Found = F.FoundList();
  EXPECT_EQ(std::set<std::string>(Found.begin(), Found.end()),
            (std::set<std::string>{T / "a.txt", T / "open/f.txt", T / "open/sub/g.txt"}));
  std::map<std::string, std::string> LeftOut, Expected;
  for (const TLeftOut& L : F.LeftOut()) LeftOut[L.Path] = L.Reason;
  // "Permission denied" is the system's text for a refused access, and every case expects that
  // reason.
  for (const auto& C : Cases)
    for (const std::string& L : C.LeftOut) Expected[T / L] = "Permission denied";
  EXPECT_EQ(LeftOut, Expected);
  // The count is 3 folders (closed/, nolist/ and nosearch/sub/) and 1 file (nosearch/f.txt); a
  // trailing '/' is what marks a folder entry.
  EXPECT_EQ(LeftOutCount(F.LeftOut()), "3 folder(s) and 1 file(s)");

  F.FindFiles(T / "missing/", "*.*");
  ASSERT_EQ(F.LeftOut().size(), 1u) << "a chosen folder that cannot be opened is noted too";
  EXPECT_EQ(F.LeftOut()[0].Path, T / "missing/");
  EXPECT_EQ(F.LeftOut()[0].Reason, "No such file or directory");
  // With modes restored, the same tree yields no notes, so LeftOut starts empty on each call.
  F.FindFiles(T.Path(), "*.*");
  EXPECT_TRUE(F.LeftOut().empty()) << "each search starts afresh";
}

// What is renamed or removed while a search goes on is not collected, and
// is noted with the system's reason, so that a run never reads as complete.
TEST(Collector, WhatVanishesDuringTheSearchIsNoted) {
  // In each case the hook fires once, at step Step on folder At, and then renames or removes Gone.
  // The renamed c2.txt is never collected, and the removed link needs no note because links are
  // never collected.
  const struct {
    TSearchStep Step;
    const char* At;  // below the chosen folder: the folder listed or about to be opened
    const char* Gone;
    const char* NewName;  // none: removed
    TStringVector Found;
    const char* LeftOut;  // none: nothing, for what is never collected
  } Cases[] = {
      {TSearchStep::Listed, "", "S", "S2", {"a.txt", "U/f.txt"}, "S/"},
      {TSearchStep::OpenFolder, "S/", "S", "S2", {"a.txt", "U/f.txt"}, "S/"},
      {TSearchStep::OpenFolder, "S/T/", "S/T", nullptr, {"a.txt", "S/c.txt", "U/f.txt"}, "S/T/"},
      {TSearchStep::Listed, "S/", "S/c.txt", "S/c2.txt", {"a.txt", "S/T/d.txt", "U/f.txt"}, "S/c.txt"},
      {TSearchStep::Listed, "", "link", nullptr, {"a.txt", "S/c.txt", "S/T/d.txt", "U/f.txt"}, nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Gone);
    TTempFolder T;
    MakeFolder(T / "S/T");
    MakeFolder(T / "U");
    for (const char* N : {"a.txt", "S/c.txt", "S/T/d.txt", "U/f.txt"}) WriteFile(T / N, N);
    std::filesystem::create_symlink(T / "a.txt", T / "link");
    // The hook is a shared callback that captures C and T by reference. It must be cleared after
    // the search, before both go out of scope.
    SearchStepHook = [&](TSearchStep Step, const std::string& Path) {
      if (Step != C.Step || Path != T / C.At) return;
      if (C.NewName)
        std::filesystem::rename(T / C.Gone, T / C.NewName);
      else
        RemoveTree(T / C.Gone);
    };
    TFindFile F;
    F.FindFiles(T.Path(), "*.*");
    SearchStepHook = {};
    const TStringVector& Found = F.FoundList();
    TStringVector Expected;
    for (const std::string& N : C.Found) Expected.push_back(T / N);
    EXPECT_EQ(std::set<std::string>(Found.begin(), Found.end()),
              std::set<std::string>(Expected.begin(), Expected.end()));
    std::vector<std::pair<std::string, std::string>> LeftOut, ExpectedLeftOut;
    for (const TLeftOut& L : F.LeftOut()) LeftOut.emplace_back(L.Path, L.Reason);
    // "No such file or directory" is the system's text for a path that no longer exists.
    if (C.LeftOut) ExpectedLeftOut.emplace_back(T / C.LeftOut, "No such file or directory");
    EXPECT_EQ(LeftOut, ExpectedLeftOut);
  }
}

TEST(Collector, TheMessageNamesTheFirstFewLeftOut) {
  TLeftOutList L;
  // There are seven entries, and the first two end in '/', so the count is 2 folders and 5 files.
  for (int I = 0; I < 7; ++I) L.push_back({"/d/f" + std::to_string(I) + (I < 2 ? "/" : ""), "Permission denied"});
  // The message names the first five entries, f0 to f4, then adds "and 2 more."; f5 must be
  // absent. False selects "decryption", true "encryption", and lines end with \r\n.
  const std::string M = LeftOutMessage(L, false);
  EXPECT_EQ(M.rfind("2 folder(s) and 5 file(s) could not be read and were left out of the decryption:\r\n\r\n"
                    "/d/f0/: Permission denied\r\n",
                    0),
            0u)
      << M;
  EXPECT_NE(M.find("/d/f4: Permission denied\r\nand 2 more."), std::string::npos) << M;
  EXPECT_EQ(M.find("/d/f5"), std::string::npos) << M;
  EXPECT_EQ(LeftOutCount({{"/d/f", "x"}}), "1 file(s)");
  EXPECT_EQ(LeftOutMessage({{"/d/", "x"}}, true),
            "1 folder(s) could not be read and were left out of the encryption:\r\n\r\n/d/: x");
}

// The walk keeps its way on a stack of its own and holds no descriptor for
// each level: far deeper than the call stack or the open-file limit would
// allow, the tree is walked whole, and Resolve reaches its deepest file.
TEST(Collector, AVeryDeepTreeIsWalkedWhole) {
  constexpr size_t Depth = 30000;
  TTempFolder T;
  WriteFile(T / "top", "top");
  std::string Middle;
  const std::string Deepest = MakeNestedFolders(T.Path(), Depth, "d", [&](size_t Level, int Fd) {
    if (Level == Depth / 2) WriteFileAt(Fd, "middle", "middle");
    if (Level == Depth - 1) WriteFileAt(Fd, "bottom", "bottom");
  });
  // Level 0 is the first "d/", so the file written at level Depth / 2 lies Depth / 2 + 1 folders
  // deep, which is 15001 "d/".
  Middle = T.Path();
  for (size_t I = 0; I <= Depth / 2; ++I) Middle += "d/";

  // The tree is opened from a folder handle, and the search starts at its root. Resolve returns a
  // folder descriptor and a bare name, so the 30000-level path is read relative to that
  // descriptor.
  TFolderTree Tree(OpenFolder(T.Path()));
  TFindFile F;
  F.FindFiles(Tree.Root(), "*.*");
  // The order is exact: the root's own file comes first, then the middle file, then the bottom
  // one.
  EXPECT_EQ(F.FoundList(), (TStringVector{T / "top", Middle + "middle", Deepest + "bottom"}));
  EXPECT_TRUE(F.LeftOut().empty()) << LeftOutMessage(F.LeftOut(), true);
  const TFileRef Bottom = Tree.Resolve(Deepest + "bottom");
  EXPECT_EQ(ReadFileAt(Bottom.Folder->Fd(), Bottom.Name), "bottom");
}

// The mask filters files only: the folder "x.dir" does not match "*.txt", yet it is still entered
// and c.txt is found.
TEST(Collector, MaskAppliesToFilesInEverySubFolder) {
  TTempFolder T;
  MakeFolder(T / "x.dir");
  WriteFile(T / "a.txt", "");
  WriteFile(T / "b.dat", "");
  WriteFile(T / "x.dir/c.txt", "");
  WriteFile(T / "x.dir/d.dat", "");
  TFindFile F;
  F.FindFiles(T.Path(), "*.txt");
  EXPECT_EQ(F.FoundList(), (TStringVector{T / "a.txt", T / "x.dir/c.txt"}));
}

TEST(Collector, FoundListIsACopyAndKeepsTheLastResult) {
  TTempFolder T;
  WriteFile(T / "one", "1");
  TFindFile F;
  F.FindFiles(T.Path(), "*.*");
  TStringVector Mine = F.FoundList();
  Mine.push_back("other");
  EXPECT_EQ(F.FoundList(), TStringVector{T / "one"});
  // Clearing Mine afterwards leaves the stored list intact, so SetFoundList keeps its own copy.
  F.SetFoundList(Mine);
  Mine.clear();
  EXPECT_EQ(F.FoundList(), (TStringVector{T / "one", "other"}));
}

TEST(Collector, IsAComponentOfItsOwnerAndKnownToFormData) {
  TComponent Owner;
  // The form text names the class TFindFile, so reading it must create one named FindFile1 and
  // owned by Owner. The dynamic_cast checks the type of the object that was built.
  ReadFormData(Owner, "object Owner: TComponent\n  object FindFile1: TFindFile\n  end\nend\n");
  auto* F = dynamic_cast<TFindFile*>(Owner.FindComponent("FindFile1"));
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->FoundList().empty());
  EXPECT_EQ(F->Owner(), &Owner);
}

}  // namespace
