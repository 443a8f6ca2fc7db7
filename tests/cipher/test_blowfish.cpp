#include <memory>

#include "tests/cipher/CipherTestUtil.h"
#include "tests/support/CpuFormTest.h"
#include "cipherlib/ciphers/Blowfish.h"

namespace {

// Every form of the block routines must give the published results:
// without the byte-swap instruction, with it, and with it and the bit-field
// extraction. The object only holds the key; the form's routines code.
class BlowfishForm : public TCpuFormTest<TBlowfishRoutines> {
protected:
  static std::unique_ptr<TCipher_Blowfish> Keyed(const TBytes& Key) {
    auto C = std::make_unique<TCipher_Blowfish>();
    C->Init(Key.data(), static_cast<int32_t>(Key.size()), nullptr);
    return C;
  }
  void Encrypt(TCipher_Blowfish& C, uint8_t* Block) const { Routines().Encrypt(C.ScheduleWords(), Block); }
  void Decrypt(TCipher_Blowfish& C, uint8_t* Block) const { Routines().Decrypt(C.ScheduleWords(), Block); }
  void Code(TCipher_Blowfish& C, bool Decrypt, TBytes& Data) const {
    Routines().Code(&C, Decrypt, Data.data(), Data.data(), static_cast<int32_t>(Data.size()));
  }
};

TEST_P(BlowfishForm, PublishedVectors) {
  const std::vector<TVector> Vectors = ReadVectors("blowfish.txt", "TCipher_Blowfish");
  ASSERT_GE(Vectors.size(), 58u);
  for (const TVector& V : Vectors) {
    SCOPED_TRACE("key " + V.at("key") + " plain " + V.at("plain"));
    auto C = Keyed(V.Bytes("key"));
    TBytes Block = V.Bytes("plain");
    Encrypt(*C, Block.data());
    EXPECT_EQ(Block, V.Bytes("cipher"));
    Decrypt(*C, Block.data());
    EXPECT_EQ(Block, V.Bytes("plain"));
  }
}

// The mode runs have their own inlined copies of the block routines, and
// CBC and CTS encryption a loop of their own over the block's words.
TEST_P(BlowfishForm, ModeRunsUseTheSameRoutines) {
  auto C = Keyed(Hex("0123456789ABCDEF"));
  C->Mode = cmECB;
  TBytes Data = Pattern(64), Blocks = Data;
  for (size_t I = 0; I < Blocks.size(); I += 8) Encrypt(*C, Blocks.data() + I);
  Code(*C, false, Data);
  EXPECT_EQ(Data, Blocks);
  Code(*C, true, Data);
  EXPECT_EQ(Data, Pattern(64));
  for (TCipherMode M : {cmCBC, cmCTS}) {
    C->Mode = M;
    C->ResetChain();
    TBytes Chained = Pattern(64), Chain(C->ChainValue(), C->ChainValue() + 8);
    const TBytes Plain = Chained;
    Code(*C, false, Chained);
    for (size_t I = 0; I < 64; I += 8) {
      TBytes Block(Plain.begin() + I, Plain.begin() + I + 8);
      for (int K = 0; K < 8; ++K) Block[K] ^= Chain[K];
      Encrypt(*C, Block.data());
      EXPECT_EQ(TBytes(Chained.begin() + I, Chained.begin() + I + 8), Block) << "mode " << M << " block " << I / 8;
      for (int K = 0; K < 8; ++K) Chain[K] = M == cmCTS ? Chain[K] ^ Block[K] : Block[K];
    }
    EXPECT_EQ(TBytes(C->ChainValue(), C->ChainValue() + 8), Chain);
  }
}

INSTANTIATE_CPU_FORMS(BlowfishForm, BlowfishForms);

}  // namespace
