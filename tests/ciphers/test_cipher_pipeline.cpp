// Ciphers of these families through the coding pipeline.
#include <gtest/gtest.h>

#include <random>

#include "CipherTestUtil.h"
#include "Streams.h"
#include "ciphers/SCOP.h"
#include "ciphers/ThreeWay.h"

namespace {

TBytes Data(size_t N) {
  std::mt19937 Rng(4096);
  TBytes B(N);
  for (auto& b : B) b = uint8_t(Rng());
  return B;
}

// Codes Bytes in place through a memory stream, in 4096-byte chunks.
TBytes ThroughPipeline(TCipher& C, const TBytes& Bytes, TProcessAction Action) {
  TMemoryStream S;
  S.Write(Bytes.data(), int64_t(Bytes.size()));
  S.SetPosition(0);
  C.ProcessStream(&S, &S, -1, Action);
  return TBytes(S.Memory(), S.Memory() + S.Size());
}

TBytes OneCall(TCipher& C, const TBytes& Bytes) {
  TBytes Out(Bytes.size());
  C.ResetChain();
  C.EncipherBuffer(Bytes.data(), Out.data(), int32_t(Bytes.size()));
  return Out;
}

}  // namespace

// 4096 = 341 * 12 + 4: in the whole-block modes every full chunk ends in a
// partial block, so the pipeline's output is not that of one call.
TEST(ThreeWayPipeline, ChunkingShapesTheWholeBlockModes) {
  const TBytes Plain = Data(10000);
  for (TCipherMode M : {cmCTS, cmCBC, cmECB}) {
    auto C = MakeCipher(&TCipher_3Way::ClassInfo, Hex("0123456789ABCDEF01234567"));
    C->Mode = M;
    const TBytes Coded = ThroughPipeline(*C, Plain, acEncode);
    const TBytes Single = OneCall(*C, Plain);
    EXPECT_NE(Coded, Single) << int(M);
    EXPECT_EQ(TBytes(Coded.begin(), Coded.begin() + 4092), TBytes(Single.begin(), Single.begin() + 4092)) << int(M);
    if (M != cmECB) {  // ECB does not restore partial blocks
      EXPECT_EQ(ThroughPipeline(*C, Coded, acDecode), Plain) << int(M);
    }
  }
}

TEST(ThreeWayPipeline, ByteModesAreNotAffected) {
  const TBytes Plain = Data(10000);
  for (TCipherMode M : {cmCFB, cmOFB}) {
    auto C = MakeCipher(&TCipher_3Way::ClassInfo, Hex("0123456789ABCDEF01234567"));
    C->Mode = M;
    const TBytes Coded = ThroughPipeline(*C, Plain, acEncode);
    EXPECT_EQ(Coded, OneCall(*C, Plain)) << int(M);
    EXPECT_EQ(ThroughPipeline(*C, Coded, acDecode), Plain) << int(M);
  }
}

TEST(ThreeWayPipeline, CheckValuesOfWholeBlockModesDependOnChunking) {
  const TBytes Plain = Data(9000);
  for (TCipherMode M : {cmCTSMAC, cmCBCMAC, cmCFBMAC}) {
    auto C = MakeCipher(&TCipher_3Way::ClassInfo, Hex("0123456789ABCDEF01234567"));
    C->Mode = M;
    EXPECT_EQ(ThroughPipeline(*C, Plain, acEncode), Plain);  // data unchanged
    const TBytes Piped(C->Scratch(), C->Scratch() + 12);     // the check value of the run
    OneCall(*C, Plain);
    const TBytes Single(C->ChainValue(), C->ChainValue() + 12);
    if (M == cmCFBMAC)
      EXPECT_EQ(Piped, Single);
    else
      EXPECT_NE(Piped, Single) << int(M);
  }
}

// Every run restarts SCOP's key stream, so equal runs give equal bytes, and
// data shorter than a block is coded by the partial-block rule alone.
TEST(SCOPPipeline, EveryRunStartsTheKeyStreamAgain) {
  auto C = MakeCipher(&TCipher_SCOP::ClassInfo, Hex("5CA1AB1E"));
  for (size_t Size : {size_t(100), size_t(10000)}) {
    const TBytes Plain = Data(Size);
    const TBytes First = ThroughPipeline(*C, Plain, acEncode);
    EXPECT_NE(First, Plain);
    EXPECT_EQ(ThroughPipeline(*C, Plain, acEncode), First) << Size;
    EXPECT_EQ(ThroughPipeline(*C, First, acDecode), Plain) << Size;
  }
}
