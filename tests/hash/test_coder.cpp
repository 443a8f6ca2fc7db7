// A hash in the coding pipeline, the protection hook and the keyed digest;
// what every class does there is in test_every_class.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "tests/hash/HashTestUtil.h"
#include "cipherlib/hashes/MD4.h"
#include "platform/core/Streams.h"
#include "cipherlib/hashes/RipeMD.h"
#include "cipherlib/hashes/SquareHash.h"

using namespace hashtest;

namespace {

// The key stream and the digest chain as defined, step by step on a fresh
// object; each call of a chunk begins a new step.
std::string Expected(THashClass C, const std::string& Data, size_t Chunk, TProcessAction Action) {
  std::unique_ptr<THash> H(THash::Create(C));
  const size_t N = H->DigestSize();
  H->StartDigest();
  std::string Out = Data;
  for (size_t Start = 0; Start < Data.size(); Start += Chunk)
    for (size_t Pos = Start; Pos < std::min(Start + Chunk, Data.size()); Pos += N) {
      const size_t M = std::min({N, Start + Chunk - Pos, Data.size() - Pos});
      if (Action == acObscure) {
        H->Feed(Data.data() + Pos, static_cast<int32_t>(M));
        H->FinishDigest();
        std::memcpy(&Out[Pos], H->DigestBytes(), M);
      } else {
        H->Feed(H->DigestBytes(), static_cast<int32_t>(N));
        H->FinishDigest();
        for (size_t I = 0; I < M; ++I) Out[Pos + I] ^= H->DigestBytes()[I];
      }
    }
  return Out;
}

// 4096 is not a multiple of 20: the 205th step uses 16 of its 20 bytes, and
// two calls of 2048 each drop the rest of a digest.
TEST(HashCoder, StepsFollowTheChunks) {
  const THashClass C = &THash_RipeMD160::ClassInfo;
  const std::string Data = PatternText(4096, 5);
  for (TProcessAction Action : {acEncode, acObscure}) {
    std::unique_ptr<THash> H(THash::Create(C));
    const std::string One = Coded(*H, Data, Action);
    EXPECT_EQ(One, Expected(C, Data, 4096, Action)) << Action;

    std::string Two = Data;
    H->StartProcess(Action);
    H->ProcessChunk(reinterpret_cast<uint8_t*>(Two.data()), 2048, Action);
    H->ProcessChunk(reinterpret_cast<uint8_t*>(Two.data()) + 2048, 2048, Action);
    H->EndProcess(Action);
    EXPECT_EQ(Two, Expected(C, Data, 2048, Action)) << Action;
    EXPECT_NE(One, Two) << Action;
  }
}

TEST(HashCoder, EraseDiffersFromRunToRun) {
  const std::string Data(1000, 'e');
  std::unique_ptr<THash> H(THash::Create(&THash_MD5::ClassInfo));
  const std::string First = Coded(*H, Data, acErase), Second = Coded(*H, Data, acErase);
  EXPECT_NE(First, Data);
  EXPECT_NE(First, Second);
  EXPECT_NE(First, Coded(*H, Data, acObscure));
}

TEST(HashCoder, ClassWithoutDigestLeavesTheData) {
  const std::string Data = PatternText(100, 6);
  for (TProcessAction Action : {acEncode, acDecode, acObscure, acErase}) {
    THash H;
    EXPECT_EQ(Coded(H, Data, Action), Data);
  }
}

// Records the calls of the attached object and the hash's own steps.
std::string Log;

struct TRecorder : TProtection {
  using TProtection::TProtection;
  void StartProcess(TProcessAction A) override { Log += "start" + std::to_string(A) + " "; }
  void EndProcess(TProcessAction A) override { Log += "end" + std::to_string(A) + " "; }
  void ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction A) override {
    Log += "chunk ";
    // Codes the digest it is given, so that its effect can be seen.
    if (A == acObscure)
      for (int32_t I = 0; I < Size; ++I) Buffer[I] ^= 0xFF;
  }
};

struct TLoggedMD5 : THash_MD5 {
  using THash_MD5::THash_MD5;
  void StartDigest() override {
    Log += "Start ";
    THash_MD5::StartDigest();
  }
  void Feed(const void* D, int32_t S) override {
    Log += "Feed ";
    THash_MD5::Feed(D, S);
  }
  void FinishDigest() override {
    Log += "Finish ";
    THash_MD5::FinishDigest();
  }
};

TEST(HashCoder, LayersWithTheAttachedObject) {
  struct TCase {
    TProcessAction Action;
    const char* Calls;
  };
  // A finished digest goes through the attached object as well: "start2 chunk end2".
  const TCase Cases[] = {
      {acEncode, "Start start0 chunk Feed Finish start2 chunk end2 end0 Start "},
      {acDecode, "Start start1 Feed Finish start2 chunk end2 chunk end1 Start "},
      {acMeasure, "Start start3 chunk Feed end3 Finish start2 chunk end2 "},
  };
  for (const TCase& T : Cases) {
    auto* R = new TRecorder;
    TLoggedMD5 H(R);
    std::string Data(10, 'x');
    Log.clear();
    H.ProcessBuffer(reinterpret_cast<uint8_t*>(Data.data()), 10, T.Action);
    EXPECT_EQ(Log, T.Calls) << T.Action;
  }
}

TEST(HashCoder, DisabledActionSkipsOnlyTheHashsOwnStep) {
  auto* R = new TRecorder;
  TLoggedMD5 H(R);
  H.ActionsEnabled = AllProcessActions & ~(1 << acEncode);
  std::string Data = PatternText(50, 8);
  Log.clear();
  EXPECT_EQ(Coded(H, Data, acEncode), Data);
  EXPECT_EQ(Log, "Start start0 chunk end0 Start ");
}

TEST(HashCoder, SquareHashMeasuredFromAStreamKeepsTheOneCallDigest) {
  // The stream is read in chunks of whole blocks, so no partial block
  // changes the feed-forward.
  const Bytes Data = PatternText(3 * 4096 + 5, 23);
  TMemoryStream S;
  S.Write(Data.data(), static_cast<int64_t>(Data.size()));
  THash_Square H;
  H.ProcessStream(&S, nullptr, -1, acMeasure);
  EXPECT_EQ(DigestHex(H), DigestHex(&THash_Square::ClassInfo, Data));
}

// ---------------------------------------------------------------- TMAC

// The MAC's own attached object seals the key's digest and the finished one.
TEST(KeyedDigest, AttachedObjectOfTheMacSeals) {
  const THashClass C = &THash_MD5::ClassInfo;
  auto* Mac = new TMAC("k", new TRecorder);
  std::unique_ptr<THash> Keyed(THash::Create(C, Mac));
  Keyed->StartDigest();
  Keyed->Feed("abc", 3);
  Keyed->FinishDigest();

  std::string K = DigestOf(C, "k");
  for (char& Ch : K) Ch = static_cast<char>(Ch ^ 0xFF);
  std::unique_ptr<THash> H(THash::Create(C));
  H->StartDigest();
  for (size_t I = 0; I < K.size(); ++I) H->DigestBytes()[I] ^= static_cast<uint8_t>(K[I]);
  H->Feed("abc", 3);
  H->FinishDigest();
  std::string Sealed = DigestNow(*H);
  for (char& Ch : Sealed) Ch = static_cast<char>(Ch ^ 0xFF);
  EXPECT_EQ(DigestNow(*Keyed), Sealed);
}

TEST(KeyedDigest, KeyTextIsSettableAndWipedOnDestruction) {
  TMAC* Mac = new TMAC;
  std::unique_ptr<THash> H(THash::Create(&THash_MD5::ClassInfo, Mac));
  Mac->SetKeyText("later");
  EXPECT_EQ(Mac->KeyText(), "later");
  H->StartDigest();
  H->FinishDigest();
  EXPECT_NE(DigestNow(*H), DigestOf(&THash_MD5::ClassInfo, ""));

  // A short key text lives inside the object, in storage the test owns.
  alignas(TMAC) uint8_t Storage[sizeof(TMAC)];
  TMAC* Placed = new (Storage) TMAC("secret");
  Placed->~TMAC();
  const std::string Bytes(reinterpret_cast<char*>(Storage), sizeof Storage);
  // Emptying alone would leave all but the first character.
  EXPECT_EQ(Bytes.find("ecret"), std::string::npos);
}

TEST(DigestOfText, RendersInTheGivenFormat) {
  EXPECT_EQ(THash::DigestOfText(&THash_MD5::ClassInfo, "abc", nullptr, 16), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(THash::DigestOfText(&THash_RipeMD256::ClassInfo, "abc", nullptr, 1),
            DigestOf(&THash_RipeMD256::ClassInfo, "abc"));
  EXPECT_THROW(THash::DigestOfText(&THash_MD5::ClassInfo, "abc", nullptr, 12345), EStringFormat);
}

}  // namespace
