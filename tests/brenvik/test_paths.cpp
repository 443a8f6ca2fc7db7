// Path helpers and the file collector.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "Common.h"
#include "TempFolder.h"
#include "FormData.h"
#include "findfile.h"

using namespace Brenvik;
using namespace TestSupport;

namespace {

struct TPathCase {
  std::string S, Path, Extension, WithoutExtension;
};

TEST(PathHelpers, CutAtTheLastSeparator) {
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
  for (const auto& C : Cases) {
    EXPECT_EQ(StripPath(C.S), C.Path) << C.S;
    EXPECT_EQ(GetExtension(C.S), C.Extension) << C.S;
    EXPECT_EQ(StripExtension(C.S), C.WithoutExtension) << C.S;
  }
}

TEST(PathHelpers, SeparatorsBeyondTheShortStringLimitCount) {
  // 300 characters with the last "/" at position 280 (counting from 1).
  std::string S = "/" + std::string(278, 'd') + "/" + std::string(16, 'n') + ".ext";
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
  for (const auto& C : Cases) EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Match) << C.Name << " " << C.Mask;
}

// Checks the collector's order: for every folder, the files below it form
// one unbroken run whose first entries are the folder's own files.
void ExpectDepthFirst(const TStringVector& Found) {
  std::map<std::string, std::vector<size_t>> Below, Own;
  for (size_t I = 0; I < Found.size(); ++I) {
    const std::string& F = Found[I];
    Own[F.substr(0, F.rfind('/') + 1)].push_back(I);
    for (size_t P = F.find('/'); P != std::string::npos && P + 1 < F.size(); P = F.find('/', P + 1))
      Below[F.substr(0, P + 1)].push_back(I);
  }
  for (const auto& [Folder, Idx] : Below) {
    EXPECT_EQ(Idx.back() - Idx.front() + 1, Idx.size()) << "files below " << Folder << " are split";
    const auto& O = Own[Folder];
    for (size_t K = 0; K < O.size(); ++K) EXPECT_EQ(O[K], Idx.front() + K) << Folder << " own file not first";
  }
}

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
  EXPECT_EQ(std::set<std::string>(Found.begin(), Found.end()), (std::set<std::string>{D + ".hidden", D + "real/r"}));
  EXPECT_EQ(Found.size(), 2u);
}

TEST(Collector, EmptyMissingAndDoubledSeparator) {
  TTempFolder T;
  TFindFile F;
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
  for (const auto& Path : Found) EXPECT_EQ(ReadFile(Path), StripPath(Path) == "top" ? "t" : "i");
}

TEST(Collector, PathsLongerThan300Characters) {
  TTempFolder T;
  std::string Deep = T.Path();
  while (Deep.size() < 300) Deep += std::string(40, 'd') + "/";
  MakeFolder(Deep);
  WriteFile(Deep + "leaf.txt", "deep");
  TFindFile F;
  F.FindFiles(T.Path(), "*.*");
  ASSERT_EQ(F.FoundList(), TStringVector{Deep + "leaf.txt"});
  EXPECT_GT(F.FoundList()[0].size(), 300u);
  EXPECT_EQ(StripPath(F.FoundList()[0]), "leaf.txt");
}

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
  F.SetFoundList(Mine);
  Mine.clear();
  EXPECT_EQ(F.FoundList(), (TStringVector{T / "one", "other"}));
}

TEST(Collector, IsAComponentOfItsOwnerAndKnownToFormData) {
  TComponent Owner;
  ReadFormData(Owner, "object Owner: TComponent\n  object FindFile1: TFindFile\n  end\nend\n");
  auto* F = dynamic_cast<TFindFile*>(Owner.FindComponent("FindFile1"));
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->FoundList().empty());
  EXPECT_EQ(F->Owner(), &Owner);
}

}  // namespace
