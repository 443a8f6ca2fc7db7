// 3-Way through the coding pipeline, whose chunks are no whole number of
// its blocks; what every class does there is in test_modes.cpp.
#include <gtest/gtest.h>

#include "tests/cipher/CipherTestUtil.h"
#include "platform/core/Streams.h"
#include "cipherlib/ciphers/ThreeWay.h"

namespace {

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
  const TBytes Plain = Pattern(10000, 4096);
  for (TCipherMode M : {cmCTS, cmCBC, cmECB}) {
    auto C = Keyed(&TCipher_3Way::ClassInfo, Hex("0123456789ABCDEF01234567"));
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
  const TBytes Plain = Pattern(10000, 4096);
  for (TCipherMode M : {cmCFB, cmOFB}) {
    auto C = Keyed(&TCipher_3Way::ClassInfo, Hex("0123456789ABCDEF01234567"));
    C->Mode = M;
    const TBytes Coded = ThroughPipeline(*C, Plain, acEncode);
    EXPECT_EQ(Coded, OneCall(*C, Plain)) << int(M);
    EXPECT_EQ(ThroughPipeline(*C, Coded, acDecode), Plain) << int(M);
  }
}

TEST(ThreeWayPipeline, CheckValuesOfWholeBlockModesDependOnChunking) {
  const TBytes Plain = Pattern(9000, 4096);
  for (TCipherMode M : {cmCTSMAC, cmCBCMAC, cmCFBMAC}) {
    auto C = Keyed(&TCipher_3Way::ClassInfo, Hex("0123456789ABCDEF01234567"));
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
