// The vector files of tests/vectors against the classes they name. Every
// file there is read and every block names its class by its class name; the
// classes come from the two registries (and TCipher_SAFER, which has objects
// but is not registered), so a new file or block is checked without a test
// naming it, and a class without vectors needs a reason in NoVectors.
//
// A block is one of three kinds, told by its fields:
//   cipher vector: key, plain, cipher (hex), and optionally
//     rounds  a round count the class lets the caller choose;
//     order   how the file writes the bytes, when not as the class holds them;
//     mode    a cipher mode: plain is coded in one call in that mode, with
//             no initial vector given; without it, plain is raw blocks.
//   digest vector: input (see TVector::Input), digest (hex), and optionally
//     passes       a pass count the class lets the caller choose;
//     order        "number": the digest written most significant byte first;
//     paper_words  the digest printed as 64-bit words, most significant first.
//   class entry (cipher_classes.txt): blocksize, maxkey, schedulesize and
//     knownanswer, the class's geometry and known-answer block.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "tests/support/Bytes.h"
#include "cipherlib/Cipher.h"
#include "tests/support/CipherClasses.h"
#include "cipherlib/Hash.h"
#include "tests/support/VectorFile.h"
#include "cipherlib/ciphers/SAFER.h"
#include "cipherlib/ciphers/TEA.h"
#include "cipherlib/hashes/Haval.h"

using namespace TestSupport;

namespace {

// The classes that have no vector blocks, each with its reason; a class
// that has neither fails, and so does a class listed here that has some.
const struct {
  const char* Class;
  const char* Why;
} NoVectors[] = {
    {"TCipher_SAFER", "not registered; its key lengths choose the six registered variants, which have their own"},
    {"TCipher_SAFER_K40", "no published 40-bit vectors; pinned by its known answer in cipher_classes.txt"},
    {"TCipher_SAFER_SK40", "no published 40-bit vectors; pinned by its known answer in cipher_classes.txt"},
    {"THash_Sapphire160", "this library's own hash; sapphire.txt pins the shared code through the 128 and 320 bits"},
    {"THash_Sapphire192", "this library's own hash; sapphire.txt pins the shared code through the 128 and 320 bits"},
    {"THash_Sapphire224", "this library's own hash; sapphire.txt pins the shared code through the 128 and 320 bits"},
    {"THash_Sapphire256", "this library's own hash; sapphire.txt pins the shared code through the 128 and 320 bits"},
    {"THash_Sapphire288", "this library's own hash; sapphire.txt pins the shared code through the 128 and 320 bits"},
};

const char* NoVectorsReason(const std::string& ClassName) {
  for (const auto& E : NoVectors)
    if (ClassName == E.Class) return E.Why;
  return nullptr;
}

// One class of either registry.
struct TClassCase {
  TCipherClass Cipher = nullptr;
  THashClass Hash = nullptr;
  std::string Name() const { return std::string(Cipher ? Cipher->ClassName : Hash->ClassName); }
};

// Failure messages name the class.
void PrintTo(const TClassCase& C, std::ostream* Out) { *Out << C.Name(); }

std::vector<TClassCase> EveryClass() {
  std::vector<TClassCase> Out;
  for (TCipherClass C : EveryCipherClass()) Out.push_back({C, nullptr});
  for (const THashListEntry& E : HashClassList()) Out.push_back({nullptr, E.Class});
  return Out;
}

bool IsKnownClass(const std::string& Name) {
  for (const TClassCase& C : EveryClass())
    if (C.Name() == Name) return true;
  return false;
}

// Every block of every file, read once.
const std::vector<TVector>& EveryBlock() {
  static const std::vector<TVector> Blocks = [] {
    std::vector<TVector> All;
    for (const std::string& File : VectorFileNames()) {
      const std::vector<TVector> Of = ReadVectors(File);
      All.insert(All.end(), Of.begin(), Of.end());
    }
    return All;
  }();
  return Blocks;
}

void ExpectOnlyFields(const TVector& V, std::set<std::string> Allowed) {
  Allowed.insert("class");
  for (const auto& [Name, Value] : V.Fields) EXPECT_TRUE(Allowed.count(Name)) << V.Where() << ": no use for " << Name;
}

// ---------------------------------------------------------------- ciphers

struct TCipherBytes {
  TBytes Key, Plain, Cipher;
};

// The file's byte orders, mapped to the bytes the class takes.
const std::map<std::string, std::function<void(TCipherBytes&)>> CipherOrders = {
    // Key and blocks written as 32-bit words, most significant byte first;
    // the class loads them little-endian.
    {"be32",
     [](TCipherBytes& B) {
       B.Key = SwapGroups(B.Key);
       B.Plain = SwapGroups(B.Plain);
       B.Cipher = SwapGroups(B.Cipher);
     }},
    // Crypto++ reads the block as one big-endian 64-bit value and counts its
    // expanded key from key byte 0; the class reads the block little-endian
    // and starts from key byte 1, so its key is the file's turned by one.
    {"shark-cryptopp",
     [](TCipherBytes& B) {
       TBytes Key(B.Key.size());
       for (size_t N = 0; N < Key.size(); ++N) Key[N] = B.Key[(N + Key.size() - 1) % Key.size()];
       B.Key = Key;
       std::reverse(B.Plain.begin(), B.Plain.end());
       std::reverse(B.Cipher.begin(), B.Cipher.end());
     }},
};

const std::map<std::string, TCipherMode> ModeNames = {
    {"cmCTS", cmCTS}, {"cmCBC", cmCBC}, {"cmCFB", cmCFB}, {"cmOFB", cmOFB}, {"cmECB", cmECB}};

// The published TEA round functions on the words as the file writes them.
struct TWordRoutines {
  TCipher_TEA::TWordRoutine Encrypt, Decrypt;
};
TWordRoutines WordRoutinesOf(TCipherClass C) {
  if (C == &TCipher_TEAN::ClassInfo) return {TCipher_TEAN::EncryptWords, TCipher_TEAN::DecryptWords};
  return {TCipher_TEA::EncryptWords, TCipher_TEA::DecryptWords};
}

std::vector<uint32_t> WordsMsbFirst(const TBytes& B) {
  std::vector<uint32_t> W;
  for (size_t I = 0; I + 3 < B.size(); I += 4)
    W.push_back(uint32_t(B[I]) << 24 | uint32_t(B[I + 1]) << 16 | uint32_t(B[I + 2]) << 8 | B[I + 3]);
  return W;
}

// TEA objects run 16 to 32 cycles; the published vectors of other counts
// reach the round functions the class's blocks run on.
void ExpectTeaWordVector(TCipherClass C, const TVector& V, int32_t Cycles) {
  ASSERT_EQ(V["order"], "be32") << V.Where();
  const auto K = WordsMsbFirst(V.Bytes("key")), P = WordsMsbFirst(V.Bytes("plain")),
             Want = WordsMsbFirst(V.Bytes("cipher"));
  ASSERT_EQ(K.size(), 4u) << V.Where();
  ASSERT_EQ(P.size(), 2u) << V.Where();
  ASSERT_EQ(Want.size(), 2u) << V.Where();
  const TWordRoutines R = WordRoutinesOf(C);
  uint32_t Y = P[0], Z = P[1];
  R.Encrypt(Y, Z, K.data(), Cycles);
  EXPECT_EQ(Y, Want[0]) << V.Where();
  EXPECT_EQ(Z, Want[1]) << V.Where();
  R.Decrypt(Y, Z, K.data(), Cycles);
  EXPECT_EQ(Y, P[0]) << V.Where();
  EXPECT_EQ(Z, P[1]) << V.Where();
}

// Sets the round count a block asks for, before the key set-up; false when
// an object of the class cannot run that many.
bool ChooseRounds(TCipher& C, int32_t N) {
  if (auto* S = dynamic_cast<TCipher_SAFER*>(&C)) {
    S->ChooseRounds(N);
    return true;
  }
  if (auto* T = dynamic_cast<TCipher_TEA*>(&C)) {
    T->ClampRounds(N);
    return T->RoundCount() == N;
  }
  ADD_FAILURE() << C.ClassType()->ClassName << " has no round count to choose";
  return false;
}

int32_t RoundsNow(const TCipher& C) {
  if (auto* S = dynamic_cast<const TCipher_SAFER*>(&C)) return S->RoundCount();
  if (auto* T = dynamic_cast<const TCipher_TEA*>(&C)) return T->RoundCount();
  return -1;
}

void ExpectCipherVector(TCipherClass C, const TVector& V) {
  ExpectOnlyFields(V, {"key", "plain", "cipher", "rounds", "order", "mode"});
  TCipherBytes B{V.Bytes("key"), V.Bytes("plain"), V.Bytes("cipher")};
  if (V.Has("order")) {
    const auto Order = CipherOrders.find(V["order"]);
    ASSERT_NE(Order, CipherOrders.end()) << V.Where() << ": unknown order " << V["order"];
    Order->second(B);
  }
  ASSERT_EQ(B.Plain.size(), B.Cipher.size()) << V.Where();
  ASSERT_FALSE(B.Plain.empty()) << V.Where();

  std::unique_ptr<TCipher> P(TCipher::Create(C));
  const int32_t Rounds = V.Has("rounds") ? std::stoi(V["rounds"]) : 0;
  if (Rounds && !ChooseRounds(*P, Rounds)) {
    if (dynamic_cast<TCipher_TEA*>(P.get())) ExpectTeaWordVector(C, V, Rounds);
    return;
  }
  P->Init(B.Key.data(), int32_t(B.Key.size()), nullptr);
  if (Rounds) {
    EXPECT_EQ(RoundsNow(*P), Rounds) << V.Where();
  }

  const int32_t Size = int32_t(B.Plain.size());
  TBytes Out(B.Plain.size()), Back(B.Plain.size());
  if (V.Has("mode")) {
    const auto Mode = ModeNames.find(V["mode"]);
    ASSERT_NE(Mode, ModeNames.end()) << V.Where() << ": not a coding mode: " << V["mode"];
    P->Mode = Mode->second;
    P->EncipherBuffer(B.Plain.data(), Out.data(), Size);
    P->ResetChain();
    P->DecipherBuffer(B.Cipher.data(), Back.data(), Size);
  } else {
    // Blocks in turn, so that SCOP's table carries on from one to the next;
    // the reset brings its key stream back for the way back.
    const size_t Block = size_t(P->BlockSize());
    ASSERT_EQ(B.Plain.size() % Block, 0u) << V.Where() << ": not whole blocks";
    Out = B.Plain;
    for (size_t I = 0; I < Out.size(); I += Block) P->EncryptBlock(Out.data() + I);
    P->ResetChain();
    Back = B.Cipher;
    for (size_t I = 0; I < Back.size(); I += Block) P->DecryptBlock(Back.data() + I);
  }
  EXPECT_EQ(ToHex(Out), ToHex(B.Cipher)) << V.Where();
  EXPECT_EQ(ToHex(Back), ToHex(B.Plain)) << V.Where();
}

void ExpectClassEntry(TCipherClass C, const TVector& V) {
  ExpectOnlyFields(V, {"blocksize", "maxkey", "schedulesize", "knownanswer"});
  const TCipherGeometry G = C->Geometry();
  EXPECT_EQ(G.BlockSize, std::stoi(V.at("blocksize"))) << V.Where();
  EXPECT_EQ(G.MaxKeySize, std::stoi(V.at("maxkey"))) << V.Where();
  EXPECT_EQ(G.ScheduleSize, std::stoi(V.at("schedulesize"))) << V.Where();
  EXPECT_EQ(ToHex(C->KnownAnswer(), 32), V.at("knownanswer")) << V.Where();
}

// ---------------------------------------------------------------- hashes

std::string LowerHex(const TBytes& B) { return ToLowerHex(B.data(), B.size()); }

// Start, feed in pieces of the given sizes (the last repeating; none: one
// call), finish.
std::string DigestOf(THash& H, const std::string& Data, const std::vector<size_t>& Pieces = {}) {
  H.StartDigest();
  size_t Pos = 0, K = 0;
  while (Pos < Data.size()) {
    const size_t N =
        Pieces.empty() ? Data.size() : std::min(Pieces[std::min(K++, Pieces.size() - 1)], Data.size() - Pos);
    H.Feed(Data.data() + Pos, int32_t(N));
    Pos += N;
  }
  H.FinishDigest();
  return ToLowerHex(H.DigestBytes(), size_t(H.DigestSize()));
}

void ExpectDigestVector(THashClass C, const TVector& V) {
  ExpectOnlyFields(V, {"input", "digest", "passes", "order", "paper_words"});
  TBytes Want = V.Bytes("digest");
  if (V.Has("order")) {
    ASSERT_EQ(V["order"], "number") << V.Where() << ": unknown order";
    std::reverse(Want.begin(), Want.end());
  }
  if (V.Has("paper_words")) {
    std::istringstream Words(V["paper_words"]);
    TBytes FromWords;
    for (std::string W; Words >> W;) {
      TBytes B = Hex(W);
      ASSERT_EQ(B.size(), 8u) << V.Where();
      FromWords.insert(FromWords.end(), B.rbegin(), B.rend());
    }
    EXPECT_EQ(LowerHex(FromWords), LowerHex(Want)) << V.Where() << ": paper words and digest differ";
  }

  std::unique_ptr<THash> H(THash::Create(C));
  if (V.Has("passes")) {
    auto* Haval = dynamic_cast<THash_Haval256*>(H.get());
    ASSERT_NE(Haval, nullptr) << V.Where() << ": " << C->ClassName << " has no pass count to choose";
    Haval->ChoosePasses(std::stoi(V["passes"]));
  }
  const std::string Input = V.Input();
  EXPECT_EQ(DigestOf(*H, Input), LowerHex(Want)) << V.Where();
  // Pieces that straddle block ends; multiples of 16 keep even the digests
  // that depend on the cut (test_every_class.cpp's SplitDependent).
  EXPECT_EQ(DigestOf(*H, Input, {16, 48, 80, 4096}), LowerHex(Want)) << V.Where() << " in pieces";
}

// ---------------------------------------------------------------- the tests

class ClassVectors : public testing::TestWithParam<TClassCase> {};

TEST_P(ClassVectors, AreMetOrTheClassIsListedWithAReason) {
  const TClassCase& C = GetParam();
  const std::string Name = C.Name();
  int Vectors = 0, Entries = 0;
  for (const TVector& V : EveryBlock()) {
    if (V["class"] != Name) continue;
    SCOPED_TRACE(V.Where());
    if (C.Cipher && V.Has("cipher")) {
      ExpectCipherVector(C.Cipher, V);
      ++Vectors;
    } else if (C.Cipher && V.Has("knownanswer")) {
      ExpectClassEntry(C.Cipher, V);
      ++Entries;
    } else if (C.Hash && V.Has("digest")) {
      ExpectDigestVector(C.Hash, V);
      ++Vectors;
    } else {
      ADD_FAILURE() << V.Where() << ": no kind of block that " << Name << " can be checked with";
    }
  }
  EXPECT_EQ(Entries, C.Cipher ? 1 : 0) << Name << ": a cipher class has one entry in cipher_classes.txt, a hash none";
  const char* Why = NoVectorsReason(Name);
  if (Vectors == 0) {
    EXPECT_NE(Why, nullptr) << Name << " has no vectors in tests/vectors and no reason in NoVectors";
  } else {
    EXPECT_EQ(Why, nullptr) << Name << " has vectors now: take it off NoVectors";
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, ClassVectors, testing::ValuesIn(EveryClass()),
                         [](const testing::TestParamInfo<TClassCase>& I) { return I.param.Name(); });

TEST(VectorFiles, EveryBlockNamesAClassThatHasObjects) {
  for (const std::string& File : VectorFileNames()) EXPECT_FALSE(ReadVectors(File).empty()) << File << " has no blocks";
  for (const TVector& V : EveryBlock())
    EXPECT_TRUE(V.Has("class") && IsKnownClass(V["class"])) << V.Where() << ": no such class: " << V["class"];
}

TEST(VectorFiles, NoVectorsNamesOnlyClassesThatHaveObjects) {
  for (const auto& E : NoVectors) EXPECT_TRUE(IsKnownClass(E.Class)) << E.Class;
}

}  // namespace
