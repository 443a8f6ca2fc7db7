#include <utility>

#include "CipherTestUtil.h"
#include "CpuId.h"
#include "ciphers/Blowfish.h"

namespace {

const TCipherClass Blowfish = &TCipher_Blowfish::ClassInfo;

// Every block-routine form must give the published results: without the
// byte-swap instruction, with it, and with it and the bit-field extraction
// where the processor has that.
class BlowfishForms : public ::testing::TestWithParam<std::pair<int32_t, bool>> {
protected:
  void SetUp() override {
    if (GetParam().second && !ProcessorHasBitFieldExtract()) GTEST_SKIP() << "no bit-field extraction here";
    ChooseBlowfishRoutines(GetParam().first, GetParam().second);
  }
  void TearDown() override { ChooseBlowfishRoutines(CpuClass(), ProcessorHasBitFieldExtract()); }
};

TEST_P(BlowfishForms, PublishedVectors) {
  const std::vector<TVector> Vectors = ReadVectors("blowfish.txt", "TCipher_Blowfish");
  ASSERT_GE(Vectors.size(), 58u);
  for (const TVector& V : Vectors) {
    SCOPED_TRACE("key " + V.at("key") + " plain " + V.at("plain"));
    auto C = Keyed(Blowfish, V.Bytes("key"));
    TBytes Block = V.Bytes("plain");
    C->EncryptBlock(Block.data());
    EXPECT_EQ(Block, V.Bytes("cipher"));
    C->DecryptBlock(Block.data());
    EXPECT_EQ(Block, V.Bytes("plain"));
  }
}

// The mode runs have their own inlined copies of the block routines, and
// CBC and CTS encryption a loop of their own over the block's words.
TEST_P(BlowfishForms, ModeRunsUseTheSameRoutines) {
  auto C = Keyed(Blowfish, Hex("0123456789ABCDEF"));
  C->Mode = cmECB;
  TBytes Data = Pattern(64), Blocks = Data;
  for (size_t I = 0; I < Blocks.size(); I += 8) C->EncryptBlock(Blocks.data() + I);
  C->EncipherBuffer(Data.data(), Data.data(), 64);
  EXPECT_EQ(Data, Blocks);
  for (TCipherMode M : {cmCBC, cmCTS}) {
    C->Mode = M;
    C->ResetChain();
    TBytes Chained = Pattern(64), Chain(C->ChainValue(), C->ChainValue() + 8);
    const TBytes Plain = Chained;
    C->EncipherBuffer(Chained.data(), Chained.data(), 64);
    for (size_t I = 0; I < 64; I += 8) {
      TBytes Block(Plain.begin() + I, Plain.begin() + I + 8);
      for (int K = 0; K < 8; ++K) Block[K] ^= Chain[K];
      C->EncryptBlock(Block.data());
      EXPECT_EQ(TBytes(Chained.begin() + I, Chained.begin() + I + 8), Block) << "mode " << M << " block " << I / 8;
      for (int K = 0; K < 8; ++K) Chain[K] = M == cmCTS ? Chain[K] ^ Block[K] : Block[K];
    }
    EXPECT_EQ(TBytes(C->ChainValue(), C->ChainValue() + 8), Chain);
  }
}

INSTANTIATE_TEST_SUITE_P(CpuClass, BlowfishForms,
                         ::testing::Values(std::pair{3, false}, std::pair{6, false}, std::pair{6, true}));

}  // namespace
