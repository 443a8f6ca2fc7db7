// The modes against a model written straight from their equations: it uses
// the cipher's block routines and nothing else of the cipher.
#include "CipherTestUtil.h"
#include "ciphers/Blowfish.h"
#include "ciphers/Gost.h"
#include "ciphers/Q128.h"
#include "ciphers/Shark.h"
#include "ciphers/ThreeWay.h"
#include "ciphers/Twofish.h"

namespace {

class TModeModel {
public:
  // Starts from the cipher's present chain register and work block.
  TModeModel(TCipher& C)
      : F(Span(C.ChainValue(), C.BlockSize())), W(Span(C.Scratch(), C.BlockSize())), Cipher(C), B(C.BlockSize()),
        IV(Span(C.InitVector(), C.BlockSize())) {}

  TBytes F;  // chain register
  TBytes W;  // work block

  void ResetChain() {
    if (F != IV) {
      W = F;
      F = IV;
    }
  }

  // One buffer call; answers what the call writes (the input itself in the
  // check-value modes, which write nothing).
  TBytes Call(TCipherMode Mode, bool Decrypt, TBytes Data) {
    const size_t Full = Data.size() / B, Rest = Data.size() % B;
    switch (Mode) {
      case cmCFB:
      case cmOFB:
      case cmCFBMAC:
        for (uint8_t& Byte : Data) {
          W = E(F);
          const uint8_t In = Byte, Out = In ^ W[0];
          F.erase(F.begin());
          if (Mode == cmCFB) F.push_back(Decrypt ? In : Out);
          if (Mode == cmOFB) F.push_back(W[0]);
          if (Mode == cmCFBMAC) F.push_back(Out);
          if (Mode != cmCFBMAC) Byte = Out;
        }
        return Data;
      case cmECB:
        for (size_t I = 0; I < Full; ++I) Put(Data, I, Decrypt ? D(Get(Data, I)) : E(Get(Data, I)));
        if (Rest) {
          std::copy(Data.end() - Rest, Data.end(), W.begin());
          W = E(W);
          std::copy(W.begin(), W.begin() + Rest, Data.end() - Rest);
        }
        return Data;
      case cmCTS:
      case cmCBC: {
        std::vector<TBytes> Chain{F};
        for (size_t I = 0; I < Full; ++I) {
          const TBytes In = Get(Data, I);
          const TBytes Out = Decrypt ? Xor(D(In), F) : E(Xor(In, F));
          const TBytes Cipher = Decrypt ? In : Out;
          F = Mode == cmCTS ? Xor(Cipher, F) : Cipher;
          Chain.push_back(F);
          Put(Data, I, Out);
        }
        // Decrypting leaves in W the last chain value for an odd number of
        // blocks, the one before it for an even number.
        if (Decrypt && Full) W = Chain[Full % 2 ? Full : Full - 1];
        if (Rest) Partial(Data, Rest);
        return Data;
      }
      case cmCTSMAC:
      case cmCBCMAC:
        for (size_t I = 0; I < Full; ++I) {
          W = E(Xor(Get(Data, I), F));
          F = Mode == cmCTSMAC ? Xor(W, F) : W;
        }
        if (Rest) {
          W = E(F);
          F = Xor(W, F);
        }
        return Data;
    }
    return {};
  }

  // A pipeline run: the chain restarts around the chunks.
  TBytes Run(TCipherMode Mode, bool Decrypt, const TBytes& Data, size_t Chunk) {
    ResetChain();
    TBytes Out;
    for (size_t At = 0; At < Data.size(); At += Chunk) {
      const TBytes Part = Call(Mode, Decrypt, TBytes(Data.begin() + At, Data.begin() + std::min(Data.size(), At + Chunk)));
      Out.insert(Out.end(), Part.begin(), Part.end());
    }
    ResetChain();
    return Out;
  }

private:
  TBytes E(TBytes Block) {
    Cipher.EncryptBlock(Block.data());
    return Block;
  }
  TBytes D(TBytes Block) {
    Cipher.DecryptBlock(Block.data());
    return Block;
  }
  static TBytes Xor(const TBytes& X, const TBytes& Y) {
    TBytes Out(X.size());
    for (size_t I = 0; I < X.size(); ++I) Out[I] = X[I] ^ Y[I];
    return Out;
  }
  TBytes Get(const TBytes& Data, size_t I) const { return TBytes(Data.begin() + I * B, Data.begin() + (I + 1) * B); }
  void Put(TBytes& Data, size_t I, const TBytes& Block) const { std::copy(Block.begin(), Block.end(), Data.begin() + I * B); }
  // The final partial block of cmCTS and cmCBC is key stream in both directions.
  void Partial(TBytes& Data, size_t Rest) {
    W = E(F);
    for (size_t I = 0; I < Rest; ++I) Data[Data.size() - Rest + I] ^= W[I];
    F = Xor(W, F);
  }

  TCipher& Cipher;
  size_t B;
  TBytes IV;
};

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
    {N == 12 ? "TCipher_Toy12" : "TCipher_Toy6", &TCipher::ClassInfo, MainModule}, ToyGeometry<N>,
    KnownAnswerOf<TCipher_Toy<N>>, NewCipher<TCipher_Toy<N>>};
using TCipher_Toy12 = TCipher_Toy<12>;
using TCipher_Toy6 = TCipher_Toy<6>;

TEST(Toy, DecryptInvertsEncrypt) {
  for (TCipherClass Class : {static_cast<TCipherClass>(&TCipher_Toy12::ClassInfo),
                             static_cast<TCipherClass>(&TCipher_Toy6::ClassInfo)}) {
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

std::vector<TModeCase> AllCases() {
  std::vector<TModeCase> Out;
  for (TCipherClass C : {static_cast<TCipherClass>(&TCipher_Blowfish::ClassInfo),
                         static_cast<TCipherClass>(&TCipher_Q128::ClassInfo),
                         // their own buffer routines: paired blocks, keys prepared per call
                         static_cast<TCipherClass>(&TCipher_Gost::ClassInfo),
                         static_cast<TCipherClass>(&TCipher_3Way::ClassInfo),
                         // the chain kept in 64-bit words, and in four words
                         static_cast<TCipherClass>(&TCipher_Shark::ClassInfo),
                         static_cast<TCipherClass>(&TCipher_Twofish::ClassInfo),
                         static_cast<TCipherClass>(&TCipher_Toy12::ClassInfo),
                         static_cast<TCipherClass>(&TCipher_Toy6::ClassInfo)})
    for (TCipherMode M : AllModes) Out.push_back({C, M});
  return Out;
}

class Modes : public ::testing::TestWithParam<TModeCase> {
protected:
  void SetUp() override {
    Cipher = Keyed(GetParam().Class, Pattern(16, 99));
    Cipher->Mode = GetParam().Mode;
  }
  // Lengths around one and two blocks and around a pipeline chunk.
  std::vector<size_t> Lengths() const {
    const size_t B = Cipher->BlockSize();
    return {0, 1, B - 1, B, B + 1, 2 * B - 1, 2 * B, 2 * B + 1, 3 * B, 3 * B + 5, 4095, 4096, 4097, 8192 + B + 3};
  }
  std::unique_ptr<TCipher> Cipher;
};

// Direct calls carry the chain on from call to call, like the model.
TEST_P(Modes, BufferCallsFollowTheModel) {
  const TCipherMode M = GetParam().Mode;
  for (bool Decrypt : {false, true}) {
    Cipher->ResetChain();
    TModeModel Model(*Cipher);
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
    TModeModel Model(*Cipher);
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
  TBytes First = Pattern(N), Second = Pattern(N);
  Cipher->ProcessBuffer(First.data(), int32_t(N), acEncode);
  const TBytes CheckValue = Span(Cipher->Scratch(), Cipher->BlockSize());
  Cipher->ProcessBuffer(Second.data(), int32_t(N), acEncode);
  EXPECT_EQ(First, Second);
  EXPECT_EQ(Span(Cipher->Scratch(), Cipher->BlockSize()), CheckValue);
}

// A measuring run leaves the chain where it stands, at start and at end.
TEST_P(Modes, MeasureRunsDoNotRestart) {
  const TCipherMode M = GetParam().Mode;
  const TBytes Data = Pattern(2 * Cipher->BlockSize() + 1);
  TModeModel Model(*Cipher);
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
    auto Cipher = Keyed(Case.Class, Pattern(16, 99));
    Cipher->Mode = Case.Mode;
    const TBytes Data = Pattern(3 * Cipher->BlockSize() + 2);
    TModeModel Model(*Cipher);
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
  TBytes Coded = Plain;
  C->ProcessBuffer(Coded.data(), 5, acEncode);
  TBytes Stream = Span(C->InitVector(), 8);
  C->EncryptBlock(Stream.data());
  for (int I = 0; I < 5; ++I) EXPECT_EQ(Coded[I], Plain[I] ^ Stream[I]);
  C->ProcessBuffer(Coded.data(), 5, acDecode);
  EXPECT_EQ(Coded, Plain);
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
  TBytes Data = Plain;
  C->ProcessBuffer(Data.data(), 29, acEncode);
  EXPECT_NE(Data, Plain);
  C->ProcessBuffer(Data.data(), 29, acEncode);
  EXPECT_EQ(Data, Plain);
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
  TBytes Layered = Plain, ByHand = Plain;
  Outer->ProcessBuffer(Layered.data(), 40, acEncode);
  Inner->ProcessBuffer(ByHand.data(), 40, acEncode);
  Alone->ProcessBuffer(ByHand.data(), 40, acEncode);
  EXPECT_EQ(Layered, ByHand);
  Outer->ProcessBuffer(Layered.data(), 40, acDecode);
  EXPECT_EQ(Layered, Plain);
}

TEST(ModeRules, EraseRunsStartFromNoise) {
  auto C = KeyedBlowfish(cmCTS);
  const TBytes Plain = Pattern(16);
  TBytes Erased = Plain, Encoded = Plain;
  C->ProcessBuffer(Erased.data(), 16, acErase);
  C->ProcessBuffer(Encoded.data(), 16, acEncode);
  EXPECT_NE(Erased, Encoded);
  EXPECT_NE(Erased, Plain);
}

// ---------------------------------------------------------------- state

TEST(CipherState, UnkeyedCipherRaisesBeforeAnyProgress) {
  std::unique_ptr<TCipher> C(TCipher::Create(&TCipher_Q128::ClassInfo));
  int Reports = 0;
  ProgressHandler.Code = [&](TObject*, int64_t, int64_t) { ++Reports; };
  TMemoryStream Stream;
  Stream.WriteBuffer("some data", 9);
  try {
    C->ProcessStream(&Stream, &Stream, -1, acEncode);
    ADD_FAILURE() << "no exception";
  } catch (const ECipherException& E) {
    EXPECT_EQ(E.FailureCode, 3);
    EXPECT_STREQ(E.what(), "TCipher_Q128 is not initialized call Init() or InitKey() before.");
  }
  ProgressHandler = {};
  EXPECT_EQ(Reports, 0);
  uint8_t Data[16] = {};
  EXPECT_THROW(C->EncipherBuffer(Data, Data, 16), ECipherException);
  EXPECT_THROW(C->DecipherBuffer(Data, Data, 16), ECipherException);
  EXPECT_THROW(C->EncipherBuffer(Data, Data, 0), ECipherException);
}

TEST(CipherState, ClearStateWipesAndUninitialises) {
  auto C = KeyedBlowfish(cmCTS);
  uint8_t Data[11] = {};
  C->EncipherBuffer(Data, Data, 11);
  C->ClearState();
  EXPECT_FALSE(C->Initialized());
  EXPECT_EQ(Span(C->InitVector(), 8), TBytes(8, VectorFill));
  EXPECT_EQ(Span(C->ChainValue(), 8), TBytes(8, VectorFill));
  EXPECT_EQ(Span(C->Scratch(), 8), TBytes(8, 0));
  EXPECT_EQ(Span(C->Schedule(), 4168), TBytes(4168, 0));
  EXPECT_THROW(C->EncipherBuffer(Data, Data, 11), ECipherException);
}

TEST(CipherState, StateFlagsAndSizes) {
  std::unique_ptr<TCipher> C(TCipher::Create(&TCipher_Q128::ClassInfo));
  EXPECT_EQ(C->Mode, cmCTS);
  EXPECT_EQ(C->StateFlags(), 0u);
  EXPECT_EQ(C->BlockSize(), 16);
  EXPECT_EQ(C->MaxKeySize(), 16);
  EXPECT_EQ(C->ScheduleSize(), 256);
  C->Init(Pattern(16).data(), 16, nullptr);
  EXPECT_EQ(C->StateFlags(), 2u);
  C->ChangeState(5, true);
  EXPECT_TRUE(C->TestState(5));
  EXPECT_EQ(ClassMaxKeySize(&TCipher_Blowfish::ClassInfo), 56);
  EXPECT_EQ(TCipher::Create(&TCipher::ClassInfo), nullptr);
}

TEST(CipherState, KnownAnswerIsTheClassNameKeyedCtsCode) {
  for (TCipherClass Class : {static_cast<TCipherClass>(&TCipher_Blowfish::ClassInfo), static_cast<TCipherClass>(&TCipher_Q128::ClassInfo)}) {
    const std::string Name(Class->ClassName);
    auto C = Keyed(Class, TBytes(Name.begin(), Name.end()));
    TModeModel Model(*C);
    const TBytes Expected = Model.Call(cmCTS, false, Span(SelfTestInput(), 32));
    EXPECT_EQ(Span(Class->KnownAnswer(), 32), Expected) << Name;
    EXPECT_EQ(Class->KnownAnswer(), Class->KnownAnswer());
  }
  EXPECT_EQ(TCipher::ClassInfo.KnownAnswer(), SelfTestInput());
}

}  // namespace
