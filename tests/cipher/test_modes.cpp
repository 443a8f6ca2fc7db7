// The modes of every cipher class against a model written straight from
// their equations (ModeModel.h), and the rules of single modes.
#include "tests/cipher/ModeModel.h"
#include "platform/core/Streams.h"
#include "cipherlib/ciphers/Blowfish.h"
#include "cipherlib/ciphers/Q128.h"

namespace {

// Toy ciphers with 12- and 6-byte blocks, for the mode engine's paths for
// block sizes other than 8 and 16: key xor, a byte rotation and a running sum.
template <int N>
class TCipher_Toy : public TCipher {
public:
  static const TCipherClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TCipher_Toy(TProtection* P = nullptr) : TCipher(&ClassInfo, P) {}
  void Init(const void* Key, int32_t Size, const void* IV) override {
    StartKeySetup(Size);
    for (int I = 0; I < N; ++I) Schedule()[I] = Size ? static_cast<const uint8_t*>(Key)[I % Size] + I : uint8_t(I);
    FinishKeySetup(IV);
  }
  void EncryptBlock(uint8_t* B) override {
    uint8_t T[N];
    for (int I = 0; I < N; ++I) T[(I + 1) % N] = B[I] ^ Schedule()[I];
    for (int I = 0; I < N; ++I) B[I] = uint8_t(T[I] + (I ? B[I - 1] : 0));
  }
  void DecryptBlock(uint8_t* B) override {
    uint8_t T[N];
    for (int I = 0; I < N; ++I) T[I] = uint8_t(B[I] - (I ? B[I - 1] : 0));
    for (int I = 0; I < N; ++I) B[I] = T[(I + 1) % N] ^ Schedule()[I];
  }
};
template <int N>
TCipherGeometry ToyGeometry() {
  return {N, N, N};
}
template <int N>
const TCipherClassInfo TCipher_Toy<N>::ClassInfo = {
    {N == 12 ? "TCipher_Toy12" : "TCipher_Toy6", &TCipher::ClassInfo, MainModule},
    ToyGeometry<N>,
    KnownAnswerOf<TCipher_Toy<N>>,
    NewCipher<TCipher_Toy<N>>};
using TCipher_Toy12 = TCipher_Toy<12>;
using TCipher_Toy6 = TCipher_Toy<6>;

TEST(Toy, DecryptInvertsEncrypt) {
  for (TCipherClass Class :
       {static_cast<TCipherClass>(&TCipher_Toy12::ClassInfo), static_cast<TCipherClass>(&TCipher_Toy6::ClassInfo)}) {
    auto C = Keyed(Class, Pattern(12, 5));
    const TBytes Plain = Pattern(C->BlockSize(), 8);
    TBytes Block = Plain;
    C->EncryptBlock(Block.data());
    EXPECT_NE(Block, Plain);
    C->DecryptBlock(Block.data());
    EXPECT_EQ(Block, Plain);
  }
}

const TCipherMode AllModes[] = {cmCTS, cmCBC, cmCFB, cmOFB, cmECB, cmCTSMAC, cmCBCMAC, cmCFBMAC};

bool IsCheckValueMode(TCipherMode M) { return M >= cmCTSMAC; }

// Data as one ProcessBuffer call of C leaves it.
TBytes Processed(TCipher& C, TBytes Data, TProcessAction Action) {
  C.ProcessBuffer(Data.data(), int32_t(Data.size()), Action);
  return Data;
}

struct TModeCase {
  TCipherClass Class;
  TCipherMode Mode;
};

std::string CaseText(const TModeCase& Case) {
  const char* Names[] = {"CTS", "CBC", "CFB", "OFB", "ECB", "CTSMAC", "CBCMAC", "CFBMAC"};
  return ShortClassName(Case.Class->ClassName) + "_" + Names[Case.Mode];
}
std::string CaseName(const ::testing::TestParamInfo<TModeCase>& Info) { return CaseText(Info.param); }
void PrintTo(const TModeCase& Case, std::ostream* Out) { *Out << CaseText(Case); }

// Every class with every mode, and the toy ciphers for the engine's paths
// for block sizes that no class has.
std::vector<TModeCase> AllCases() {
  std::vector<TCipherClass> Classes = EveryCipherClass();
  Classes.push_back(&TCipher_Toy12::ClassInfo);
  Classes.push_back(&TCipher_Toy6::ClassInfo);
  std::vector<TModeCase> Out;
  for (TCipherClass C : Classes)
    for (TCipherMode M : AllModes) Out.push_back({C, M});
  return Out;
}

class Modes : public ::testing::TestWithParam<TModeCase> {
protected:
  void SetUp() override {
    Cipher = Keyed(GetParam().Class, Key);
    Cipher->Mode = GetParam().Mode;
  }
  // Lengths around one and two blocks and around a pipeline chunk.
  std::vector<size_t> Lengths() const {
    const size_t B = Cipher->BlockSize();
    return {0, 1, B - 1, B, B + 1, 2 * B - 1, 2 * B, 2 * B + 1, 3 * B, 3 * B + 5, 4095, 4096, 4097, 8192 + B + 3};
  }
  const TBytes Key = Pattern(16, 99);
  std::unique_ptr<TCipher> Cipher;
};

// Direct calls carry the chain on from call to call, like the model.
TEST_P(Modes, BufferCallsFollowTheModel) {
  const TCipherMode M = GetParam().Mode;
  for (bool Decrypt : {false, true}) {
    Cipher->ResetChain();
    TModeModel Model(*Cipher, Key);
    for (size_t N : Lengths()) {
      SCOPED_TRACE(testing::Message() << (Decrypt ? "decrypt " : "encrypt ") << N << " bytes");
      const TBytes In = Pattern(N, uint8_t(N));
      TBytes Out(N, 0xEE);
      if (Decrypt)
        Cipher->DecipherBuffer(In.data(), Out.data(), int32_t(N));
      else
        Cipher->EncipherBuffer(In.data(), Out.data(), int32_t(N));
      const TBytes Expected = Model.Call(M, Decrypt, In);
      if (IsCheckValueMode(M))
        EXPECT_EQ(Out, TBytes(N, 0xEE)) << "the destination is not written";
      else
        EXPECT_EQ(Out, Expected);
      EXPECT_EQ(Span(Cipher->ChainValue(), Cipher->BlockSize()), Model.F);
      EXPECT_EQ(Span(Cipher->Scratch(), Cipher->BlockSize()), Model.W);
    }
  }
}

// In place and into another buffer give the same bytes.
TEST_P(Modes, InPlaceEqualsSeparateDestination) {
  const TBytes In = Pattern(3 * Cipher->BlockSize() + 3, 7);
  for (bool Decrypt : {false, true}) {
    TBytes Separate(In.size()), InPlace = In;
    Cipher->ResetChain();
    const TBytes Work = Span(Cipher->Scratch(), Cipher->BlockSize());  // read by a partial ECB block
    if (Decrypt)
      Cipher->DecipherBuffer(In.data(), Separate.data(), int32_t(In.size()));
    else
      Cipher->EncipherBuffer(In.data(), Separate.data(), int32_t(In.size()));
    const TBytes Chain = Span(Cipher->ChainValue(), Cipher->BlockSize());
    Cipher->ResetChain();
    std::copy(Work.begin(), Work.end(), Cipher->Scratch());
    if (Decrypt)
      Cipher->DecipherBuffer(InPlace.data(), InPlace.data(), int32_t(In.size()));
    else
      Cipher->EncipherBuffer(InPlace.data(), InPlace.data(), int32_t(In.size()));
    if (!IsCheckValueMode(GetParam().Mode)) {
      EXPECT_EQ(InPlace, Separate);
    }
    EXPECT_EQ(Span(Cipher->ChainValue(), Cipher->BlockSize()), Chain);
  }
}

// Pipeline runs cut the data into 4096-byte chunks and restart the chain.
TEST_P(Modes, StreamRunsFollowTheModel) {
  const TCipherMode M = GetParam().Mode;
  for (size_t N : Lengths()) {
    SCOPED_TRACE(testing::Message() << N << " bytes");
    const TBytes Plain = Pattern(N, 3);
    TModeModel Model(*Cipher, Key);
    const TBytes Expected = Model.Run(M, false, Plain, 4096);

    TMemoryStream Stream;
    Stream.WriteBuffer(Plain.data(), int64_t(N));
    Stream.SetPosition(0);
    Cipher->ProcessStream(&Stream, &Stream, -1, acEncode);
    const TBytes Coded = Span(Stream.Memory(), int32_t(N));
    EXPECT_EQ(Coded, IsCheckValueMode(M) ? Plain : Expected);
    // The check value is left in the work block by the closing restart.
    EXPECT_EQ(Span(Cipher->Scratch(), Cipher->BlockSize()), Model.W);
    EXPECT_EQ(Span(Cipher->ChainValue(), Cipher->BlockSize()), Span(Cipher->InitVector(), Cipher->BlockSize()));

    Stream.SetPosition(0);
    Cipher->ProcessStream(&Stream, &Stream, -1, acDecode);
    const TBytes Decoded = Span(Stream.Memory(), int32_t(N));
    EXPECT_EQ(Decoded, Model.Run(M, true, Coded, 4096));
    // Every mode but cmECB gives the data back; cmECB only its whole blocks,
    // which with 12-byte blocks leaves out the end of every chunk.
    const size_t B = Cipher->BlockSize();
    for (size_t At = 0; At < N; ++At) {
      const size_t ChunkEnd = std::min(N, At / 4096 * 4096 + 4096), ChunkStart = At / 4096 * 4096;
      const bool InWholeBlock = At < ChunkEnd - (ChunkEnd - ChunkStart) % B;
      if (M != cmECB || InWholeBlock) {
        ASSERT_EQ(Decoded[At], Plain[At]) << "byte " << At;
      }
    }
  }
}

// Two runs over the same data give the same output.
TEST_P(Modes, RunsRestartFromTheInitialVector) {
  const size_t N = 5 * Cipher->BlockSize() + (GetParam().Mode == cmECB ? 0 : 3);
  const TBytes First = Processed(*Cipher, Pattern(N), acEncode);
  const TBytes CheckValue = Span(Cipher->Scratch(), Cipher->BlockSize());
  EXPECT_EQ(Processed(*Cipher, Pattern(N), acEncode), First);
  EXPECT_EQ(Span(Cipher->Scratch(), Cipher->BlockSize()), CheckValue);
}

// A measuring run leaves the chain where it stands, at start and at end.
TEST_P(Modes, MeasureRunsDoNotRestart) {
  const TCipherMode M = GetParam().Mode;
  const TBytes Data = Pattern(2 * Cipher->BlockSize() + 1);
  TModeModel Model(*Cipher, Key);
  TBytes Buffer = Data;
  Cipher->ProcessBuffer(Buffer.data(), int32_t(Buffer.size()), acMeasure);
  Model.Call(M, false, Data);
  Buffer = Data;
  Cipher->ProcessBuffer(Buffer.data(), int32_t(Buffer.size()), acMeasure);
  Model.Call(M, false, Data);
  EXPECT_EQ(Span(Cipher->ChainValue(), Cipher->BlockSize()), Model.F);
  if (M != cmECB) {
    EXPECT_NE(Model.F, Span(Cipher->InitVector(), Cipher->BlockSize()));
  }
}

INSTANTIATE_TEST_SUITE_P(All, Modes, ::testing::ValuesIn(AllCases()), CaseName);

TEST(CheckValueModes, OneValueBothWaysDataUntouched) {
  for (const TModeCase& Case : AllCases()) {
    if (!IsCheckValueMode(Case.Mode)) continue;
    const TBytes Key = Pattern(16, 99);
    auto Cipher = Keyed(Case.Class, Key);
    Cipher->Mode = Case.Mode;
    const TBytes Data = Pattern(3 * Cipher->BlockSize() + 2);
    TModeModel Model(*Cipher, Key);
    Model.Call(Case.Mode, false, Data);
    TBytes Buffer = Data;
    Cipher->ProcessBuffer(Buffer.data(), int32_t(Buffer.size()), acEncode);
    const TBytes Encrypting = Span(Cipher->Scratch(), Cipher->BlockSize());
    EXPECT_EQ(Encrypting, Model.F);
    EXPECT_EQ(Buffer, Data);
    Cipher->ProcessBuffer(Buffer.data(), int32_t(Buffer.size()), acDecode);
    EXPECT_EQ(Span(Cipher->Scratch(), Cipher->BlockSize()), Encrypting);
    EXPECT_EQ(Buffer, Data);
  }
}

// ---------------------------------------------------------------- single rules

std::unique_ptr<TCipher> KeyedBlowfish(TCipherMode M) {
  auto C = Keyed(&TCipher_Blowfish::ClassInfo, Hex("0123456789ABCDEFF0E1D2C3B4A59687"));
  C->Mode = M;
  return C;
}

TEST(ModeRules, CtsIsNotCiphertextStealing) {
  auto C = KeyedBlowfish(cmCTS);
  const TBytes Plain = Pattern(12);
  TBytes Coded = Plain;
  C->EncipherBuffer(Coded.data(), Coded.data(), 12);
  // The full block is coded as it would be alone; the 4 bytes are key stream.
  TBytes Block(Plain.begin(), Plain.begin() + 8);
  C->ResetChain();
  C->EncipherBuffer(Block.data(), Block.data(), 8);
  EXPECT_EQ(TBytes(Coded.begin(), Coded.begin() + 8), Block);
  TBytes Stream = Span(C->ChainValue(), 8);
  C->EncryptBlock(Stream.data());
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Coded[8 + I], Plain[8 + I] ^ Stream[I]);
}

TEST(ModeRules, ShortDataIsXoredWithTheEncryptedVector) {
  auto C = KeyedBlowfish(cmCTS);
  const TBytes Plain = Pattern(5);
  const TBytes Coded = Processed(*C, Plain, acEncode);
  TBytes Stream = Span(C->InitVector(), 8);
  C->EncryptBlock(Stream.data());
  for (int I = 0; I < 5; ++I) EXPECT_EQ(Coded[I], Plain[I] ^ Stream[I]);
  EXPECT_EQ(Processed(*C, Coded, acDecode), Plain);
}

TEST(ModeRules, SplitCallsEqualOneCallOnlyAtBlockBoundaries) {
  auto C = KeyedBlowfish(cmCTS);
  auto Coded = [&](const TBytes& Data, const std::vector<int32_t>& Parts) {
    TBytes Out = Data;
    C->ResetChain();
    int32_t At = 0;
    for (int32_t N : Parts) {
      C->EncipherBuffer(Out.data() + At, Out.data() + At, N);
      At += N;
    }
    return Out;
  };
  EXPECT_EQ(Coded(Pattern(16), {8, 8}), Coded(Pattern(16), {16}));
  EXPECT_NE(Coded(Pattern(12), {6, 6}), Coded(Pattern(12), {12}));
}

TEST(ModeRules, EcbTransformsThePartialBlockAgainOnDecryption) {
  auto C = KeyedBlowfish(cmECB);
  const TBytes Plain = Pattern(20);
  TBytes Data = Plain;
  C->EncipherBuffer(Data.data(), Data.data(), 20);
  C->DecipherBuffer(Data.data(), Data.data(), 20);
  EXPECT_EQ(TBytes(Data.begin(), Data.begin() + 16), TBytes(Plain.begin(), Plain.begin() + 16));
  EXPECT_NE(TBytes(Data.begin() + 16, Data.end()), TBytes(Plain.begin() + 16, Plain.end()));
}

TEST(ModeRules, OfbTwiceGivesTheDataBack) {
  auto C = KeyedBlowfish(cmOFB);
  const TBytes Plain = Pattern(29);
  const TBytes Once = Processed(*C, Plain, acEncode);
  EXPECT_NE(Once, Plain);
  EXPECT_EQ(Processed(*C, Once, acEncode), Plain);
}

TEST(ModeRules, ZeroBytesChangeNothing) {
  auto C = KeyedBlowfish(cmCTS);
  uint8_t Byte = 0x42;
  C->EncipherBuffer(&Byte, &Byte, 0);
  C->DecipherBuffer(&Byte, &Byte, 0);
  EXPECT_EQ(Byte, 0x42);
  EXPECT_EQ(Span(C->ChainValue(), 8), Span(C->InitVector(), 8));
}

// A chunk codes inside the attached object when encoding and outside it when
// decoding, so the attached object is the inner layer.
TEST(ModeRules, AttachedObjectIsTheInnerLayer) {
  // The outer cipher holds the inner one by a counted reference and frees it.
  TCipher* Inner = Keyed(&TCipher_Q128::ClassInfo, Pattern(16, 4)).release();
  std::unique_ptr<TCipher> Outer(TCipher::Create(&TCipher_Blowfish::ClassInfo, {}, Inner));
  Outer->Init(Pattern(8).data(), 8, nullptr);
  auto Alone = Keyed(&TCipher_Blowfish::ClassInfo, Pattern(8));
  const TBytes Plain = Pattern(40);
  const TBytes Layered = Processed(*Outer, Plain, acEncode);
  EXPECT_EQ(Layered, Processed(*Alone, Processed(*Inner, Plain, acEncode), acEncode));
  EXPECT_EQ(Processed(*Outer, Layered, acDecode), Plain);
}

TEST(ModeRules, EraseRunsStartFromNoise) {
  auto C = KeyedBlowfish(cmCTS);
  const TBytes Plain = Pattern(16);
  const TBytes Erased = Processed(*C, Plain, acErase);
  EXPECT_NE(Erased, Processed(*C, Plain, acEncode));
  EXPECT_NE(Erased, Plain);
}

// ---------------------------------------------------------------- state

// What every class does with its state is in test_every_class.cpp; these
// are the base's own bits and class.
TEST(CipherState, StateBitsAndTheBaseClass) {
  std::unique_ptr<TCipher> C(TCipher::Create(&TCipher_Q128::ClassInfo));
  C->Init(Pattern(16).data(), 16, nullptr);
  EXPECT_EQ(C->StateFlags(), 2u);
  C->ChangeState(5, true);
  EXPECT_TRUE(C->TestState(5));
  EXPECT_EQ(C->StateFlags(), 0x22u);
  C->ChangeState(5, false);
  EXPECT_EQ(C->StateFlags(), 2u);
  EXPECT_EQ(TCipher::Create(&TCipher::ClassInfo), nullptr);
  EXPECT_EQ(TCipher::ClassInfo.KnownAnswer(), SelfTestInput());
}

}  // namespace
