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
  const std::vector<TVector> Vectors = ReadVectors("blowfish.txt");
  ASSERT_GE(Vectors.size(), 58u);
  for (const TVector& V : Vectors) {
    SCOPED_TRACE("key " + V.at("key") + " plain " + V.at("plain"));
    auto C = Keyed(Blowfish, Hex(V.at("key")));
    TBytes Block = Hex(V.at("plain"));
    C->EncryptBlock(Block.data());
    EXPECT_EQ(Block, Hex(V.at("cipher")));
    C->DecryptBlock(Block.data());
    EXPECT_EQ(Block, Hex(V.at("plain")));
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

TEST(Blowfish, Geometry) {
  const TCipherGeometry G = Blowfish->Geometry();
  EXPECT_EQ(G.BlockSize, 8);
  EXPECT_EQ(G.MaxKeySize, 56);
  EXPECT_EQ(G.ScheduleSize, 4168);
}

TEST(Blowfish, KeysLongerThan56BytesAreCut) {
  const TBytes Long = Pattern(80);
  auto A = Keyed(Blowfish, Long);
  auto B = Keyed(Blowfish, TBytes(Long.begin(), Long.begin() + 56));
  ExpectSameKey(*A, *B);
  auto Shorter = Keyed(Blowfish, TBytes(Long.begin(), Long.begin() + 55));
  EXPECT_NE(Span(A->Schedule(), 4168), Span(Shorter->Schedule(), 4168));
}

TEST(Blowfish, KeyBytesAreUsedCyclically) {
  auto A = Keyed(Blowfish, Hex("A1B2C3D4"));
  auto B = Keyed(Blowfish, Hex("A1B2C3D4A1B2C3D4"));
  ExpectSameKey(*A, *B);
  // A key length that does not divide 4 wraps inside a word.
  auto C = Keyed(Blowfish, Hex("A1B2C3"));
  auto D = Keyed(Blowfish, Hex("A1B2C3A1B2C3A1B2C3A1B2C3"));
  ExpectSameKey(*C, *D);
}

TEST(Blowfish, EmptyAndNegativeKeysActAsOneZeroByte) {
  auto Zero = Keyed(Blowfish, TBytes{0});
  std::unique_ptr<TCipher> Empty(TCipher::Create(Blowfish));
  Empty->Init(nullptr, 0, nullptr);
  ExpectSameKey(*Empty, *Zero);
  std::unique_ptr<TCipher> Negative(TCipher::Create(Blowfish));
  const uint8_t Key[4] = {1, 2, 3, 4};
  Negative->Init(Key, -7, nullptr);
  ExpectSameKey(*Negative, *Zero);
  EXPECT_TRUE(Empty->Initialized());
}

TEST(Blowfish, InitialVectorIsTheKeysEncryptionOfVectorFill) {
  auto C = Keyed(Blowfish, Hex("0123456789ABCDEF"));
  TBytes Fill(8, VectorFill);
  C->EncryptBlock(Fill.data());
  EXPECT_EQ(Span(C->InitVector(), 8), Fill);
  EXPECT_EQ(Span(C->ChainValue(), 8), Fill);
  // A given vector is taken as it is.
  const TBytes IV = Hex("0011223344556677");
  C->Init(Hex("0123456789ABCDEF").data(), 8, IV.data());
  EXPECT_EQ(Span(C->InitVector(), 8), IV);
  EXPECT_EQ(Span(C->ChainValue(), 8), IV);
}

}  // namespace
