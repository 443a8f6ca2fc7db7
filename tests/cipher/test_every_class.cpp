// What every cipher class must do, for every class that has objects (the
// registered ones and TCipher_SAFER). The classes come from the registry,
// so a class is checked as soon as it is registered; what is particular to
// one class is data: its entry in vectors/cipher_classes.txt (checked with
// the other vector files in tests/vectorfiles), and the rule for its short
// keys below when it does not simply zero-pad them.
#include <functional>
#include <random>

#include "tests/cipher/ModeModel.h"
#include "platform/core/Streams.h"

namespace {

class EveryCipher : public ::testing::TestWithParam<TCipherClass> {
protected:
  TCipherClass Class() const { return GetParam(); }
  std::string Name() const { return std::string(GetParam()->ClassName); }
  int32_t BlockSize() const { return GetParam()->Geometry().BlockSize; }
  int32_t MaxKeySize() const { return GetParam()->Geometry().MaxKeySize; }
};

TBytes RandomBytes(std::mt19937& Rng, size_t N) {
  TBytes B(N);
  for (auto& b : B) b = uint8_t(Rng());
  return B;
}

bool IsKnownClass(const std::string& ClassName) {
  for (TCipherClass C : EveryCipherClass())
    if (C->ClassName == ClassName) return true;
  return false;
}

// ---------------------------------------------------------------- sizes

TEST_P(EveryCipher, ObjectsTakeTheClassGeometry) {
  const TCipherGeometry G = Class()->Geometry();
  EXPECT_EQ(ClassMaxKeySize(Class()), G.MaxKeySize);
  TCipherPtr C(TCipher::Create(Class()));
  ASSERT_TRUE(C);
  EXPECT_EQ(C->ClassType(), Class());
  EXPECT_EQ(C->BlockSize(), G.BlockSize);
  EXPECT_EQ(C->MaxKeySize(), G.MaxKeySize);
  EXPECT_EQ(C->ScheduleSize(), G.ScheduleSize);
  EXPECT_EQ(C->Mode, cmCTS);
  EXPECT_EQ(C->StateFlags(), 0u);
}

// The block is the class's own cmCTS code of SelfTestInput under its class
// name as raw key; the model gives it from the block routines alone.
TEST_P(EveryCipher, KnownAnswerIsTheClassNameKeyedCodeOfTheSelfTestInput) {
  const TBytes Key = BytesOf(Name());
  auto C = Keyed(Class(), Key);
  TModeModel Model(*C, Key);
  EXPECT_EQ(Span(Class()->KnownAnswer(), 32), Model.Call(cmCTS, false, Span(SelfTestInput(), 32)));
  EXPECT_EQ(Class()->KnownAnswer(), Class()->KnownAnswer()) << "worked out once";
}

// ---------------------------------------------------------------- blocks

// Blocks coded in turn after ResetChain come back in the same turn after
// another ResetChain; for the block ciphers the reset changes nothing of the
// schedule, for SCOP it restarts the key stream.
TEST_P(EveryCipher, DecryptUndoesEncryptForEveryKeyLength) {
  std::mt19937 Rng(2024);
  for (int Size = 0; Size <= MaxKeySize() + 4; ++Size) {
    SCOPED_TRACE(testing::Message() << "key size " << Size);
    auto P = Keyed(Class(), RandomBytes(Rng, size_t(Size)));
    std::vector<TBytes> Plain, Coded;
    P->ResetChain();
    for (int n = 0; n < 4; ++n) {
      Plain.push_back(RandomBytes(Rng, size_t(BlockSize())));
      Coded.push_back(EncryptOne(*P, Plain.back()));
      EXPECT_NE(Coded.back(), Plain.back());
    }
    P->ResetChain();
    for (int n = 0; n < 4; ++n) EXPECT_EQ(DecryptOne(*P, Coded[n]), Plain[n]);
  }
}

// ---------------------------------------------------------------- keys

TBytes ZeroPadded(TBytes Key, size_t Size) {
  Key.resize(Size, 0);
  return Key;
}

// What a key shorter than the largest acts as, for the classes that do not
// simply zero-pad it to their largest key size.
struct TKeyRule {
  const char* Class;
  std::function<TBytes(const TBytes& Key, size_t MaxKeySize)> ActsAs;
  const char* Why;
};

const TKeyRule KeyRules[] = {
    {"TCipher_Blowfish",
     [](const TBytes& Key, size_t Max) {
       if (Key.empty()) return TBytes{0};
       TBytes Out;
       while (Out.size() + Key.size() <= Max) Out.insert(Out.end(), Key.begin(), Key.end());
       return Out;
     },
     "the schedule takes the key bytes round and round; an empty key is one zero byte"},
    {"TCipher_SCOP",
     [](const TBytes& Key, size_t Max) {
       // In a zeroed work area, so that a 1-byte key adds the zero after it.
       const size_t Size = std::max<size_t>(Key.size(), 1);
       TBytes X = ZeroPadded(Key, Max);
       for (size_t n = Size; n < Max; ++n) X[n] = uint8_t(X[n - Size] + X[n - Size + 1]);
       return X;
     },
     "a short key is stretched by sums of its bytes; an empty key is one zero byte"},
    {"TCipher_Twofish",
     [](const TBytes& Key, size_t) {
       return ZeroPadded(Key, Key.size() <= 16 ? 16 : Key.size() <= 24 ? 24 : 32);
     },
     "zero-padded to the next key length of 128, 192 or 256 bits"},
    {"TCipher_SAFER",
     [](const TBytes& Key, size_t) {
       return ZeroPadded(Key, Key.size() <= 5 ? 5 : Key.size() <= 8 ? 8 : 16);
     },
     "the key length chooses the variant: SK-40, SK-64 or SK-128"},
    {"TCipher_SAFER_K128", [](const TBytes& Key, size_t) { return ZeroPadded(Key, Key.size() <= 8 ? 8 : 16); },
     "up to 8 bytes the key serves both halves, as in the 64-bit variants"},
    {"TCipher_SAFER_SK128", [](const TBytes& Key, size_t) { return ZeroPadded(Key, Key.size() <= 8 ? 8 : 16); },
     "up to 8 bytes the key serves both halves, as in the 64-bit variants"},
};

const TKeyRule* KeyRuleOf(TCipherClass C) {
  for (const TKeyRule& R : KeyRules)
    if (C->ClassName == R.Class) return &R;
  return nullptr;
}

// Every class is checked: by its rule when it has one, otherwise as zero-
// padded to its largest key size.
TEST_P(EveryCipher, ShortKeysActAsZeroPaddedOrAsTheirRuleSays) {
  const size_t Max = size_t(MaxKeySize());
  const TKeyRule* Rule = KeyRuleOf(Class());
  std::mt19937 Rng(99);
  const TBytes Key = RandomBytes(Rng, Max);
  bool DiffersFromZeroPadding = false;
  for (size_t Size = 0; Size < Max; ++Size) {
    SCOPED_TRACE(testing::Message() << "key size " << Size);
    const TBytes Short(Key.begin(), Key.begin() + Size);
    const TBytes Same = Rule ? Rule->ActsAs(Short, Max) : ZeroPadded(Short, Max);
    ASSERT_LE(Same.size(), Max);
    if (Same != Short) ExpectSameKey(*Keyed(Class(), Short), *Keyed(Class(), Same));
    if (Rule)
      DiffersFromZeroPadding |=
          ScheduleOf(*Keyed(Class(), Short)) != ScheduleOf(*Keyed(Class(), ZeroPadded(Short, Max)));
  }
  if (Rule) {
    EXPECT_TRUE(DiffersFromZeroPadding) << "the class zero-pads after all: " << Rule->Why;
  }
}

TEST(KeyRules, NameOnlyClassesThatHaveObjects) {
  for (const TKeyRule& R : KeyRules) EXPECT_TRUE(IsKnownClass(R.Class)) << R.Class;
}

// Keys are cut at the largest size, whose last byte still counts.
TEST_P(EveryCipher, LongKeysAreCutAndNegativeSizesCountAsNone) {
  const TBytes Key = Pattern(size_t(MaxKeySize()) + 8, 5);
  auto Largest = Keyed(Class(), TBytes(Key.begin(), Key.begin() + MaxKeySize()));
  ExpectSameKey(*Keyed(Class(), Key), *Largest);
  EXPECT_NE(ScheduleOf(*Largest), ScheduleOf(*Keyed(Class(), TBytes(Key.begin(), Key.begin() + MaxKeySize() - 1))));
  TCipherPtr Negative(TCipher::Create(Class()));
  Negative->Init(Key.data(), -7, nullptr);
  ExpectSameKey(*Negative, *Keyed(Class(), {}));
  EXPECT_TRUE(Negative->Initialized());
}

// A second set-up with the same key, after coding, gives the same state.
TEST_P(EveryCipher, SetupIsRepeatable) {
  const TBytes Key = Pattern(size_t(MaxKeySize()), 5);
  auto P = Keyed(Class(), Key);
  const TBytes First = ScheduleOf(*P);
  const TBytes IV = Span(P->InitVector(), P->BlockSize());
  TBytes Block = Pattern(size_t(BlockSize()), 6);
  P->EncryptBlock(Block.data());
  P->Init(Key.data(), int32_t(Key.size()), nullptr);
  EXPECT_EQ(ScheduleOf(*P), First);
  EXPECT_EQ(Span(P->InitVector(), P->BlockSize()), IV);
}

// Without a given vector the initial vector is the key's encryption of a
// block of VectorFill. A given vector is taken as it is and nothing is
// encrypted at set-up, so that object stands where the other stood when it
// made its vector (SCOP's key stream moves with every block).
TEST_P(EveryCipher, InitialVectorIsTheEncryptedFillUnlessOneIsGiven) {
  const TBytes Key = Pattern(size_t(MaxKeySize()), 7), IV = Pattern(size_t(BlockSize()), 8);
  auto Own = Keyed(Class(), Key);
  auto Given = Keyed(Class(), Key, IV.data());
  EXPECT_EQ(Span(Given->InitVector(), BlockSize()), IV);
  EXPECT_EQ(Span(Given->ChainValue(), BlockSize()), IV);
  EXPECT_EQ(Span(Own->ChainValue(), BlockSize()), Span(Own->InitVector(), BlockSize()));
  EXPECT_EQ(EncryptOne(*Given, TBytes(size_t(BlockSize()), VectorFill)), Span(Own->InitVector(), BlockSize()));
  // The key set-up leaves nothing of its work in the work block.
  EXPECT_EQ(Span(Own->Scratch(), BlockSize()), TBytes(size_t(BlockSize()), 0));
}

// A text key is the leading bytes of the key hash's digest of the text.
TEST_P(EveryCipher, TextKeyIsTheLeadingBytesOfItsDigest) {
  for (const std::string Text : {"", "Correct Horse"}) {
    SCOPED_TRACE('"' + Text + '"');
    const std::string Digest = THash::DigestOfText(DefaultHashClass(), Text, nullptr, 1);
    const size_t Used = std::min(Digest.size(), size_t(MaxKeySize()));
    TCipherPtr C(TCipher::Create(Class()));
    C->InitKey(Text, nullptr);
    ExpectSameKey(*C, *Keyed(Class(), TBytes(Digest.begin(), Digest.begin() + Used)));
  }
}

// ---------------------------------------------------------------- state

TEST_P(EveryCipher, CodingBeforeKeySetupRaisesCode3) {
  const std::string Message = Name() + " is not initialized call Init() or InitKey() before.";
  auto ExpectCode3 = [&](const std::function<void()>& Code, const char* What) {
    try {
      Code();
      ADD_FAILURE() << What << ": no exception";
    } catch (const ECipherException& E) {
      EXPECT_EQ(E.FailureCode, 3) << What;
      EXPECT_EQ(E.what(), Message) << What;
    }
  };
  TCipherPtr New(TCipher::Create(Class())), EmptyText(TCipher::Create(Class(), "")),
      Cleared = Keyed(Class(), Pattern(8));
  Cleared->ClearState();
  for (TCipher* C : {New.get(), EmptyText.get(), Cleared.get()}) {
    EXPECT_FALSE(C->Initialized());
    uint8_t Data[16] = {};
    ExpectCode3([&] { C->EncipherBuffer(Data, Data, 16); }, "EncipherBuffer");
    ExpectCode3([&] { C->DecipherBuffer(Data, Data, 16); }, "DecipherBuffer");
    ExpectCode3([&] { C->EncipherBuffer(Data, Data, 0); }, "EncipherBuffer of nothing");
    // A run refuses before its first progress report.
    int Reports = 0;
    ProgressHandler.Code = [&](TObject*, int64_t, int64_t) { ++Reports; };
    TMemoryStream Stream;
    Stream.WriteBuffer("some data", 9);
    ExpectCode3([&] { C->ProcessStream(&Stream, &Stream, -1, acEncode); }, "a stream run");
    ProgressHandler = {};
    EXPECT_EQ(Reports, 0);
  }
}

TEST_P(EveryCipher, ClearStateWipesAndUninitialises) {
  auto C = Keyed(Class(), Pattern(size_t(MaxKeySize())));
  TBytes Data = Pattern(size_t(BlockSize()) + 3);
  C->EncipherBuffer(Data.data(), Data.data(), int32_t(Data.size()));
  C->ClearState();
  EXPECT_FALSE(C->Initialized());
  EXPECT_EQ(Span(C->InitVector(), BlockSize()), TBytes(size_t(BlockSize()), VectorFill));
  EXPECT_EQ(Span(C->ChainValue(), BlockSize()), TBytes(size_t(BlockSize()), VectorFill));
  EXPECT_EQ(Span(C->Scratch(), BlockSize()), TBytes(size_t(BlockSize()), 0));
  EXPECT_EQ(ScheduleOf(*C), TBytes(size_t(C->ScheduleSize()), 0));
}

// ---------------------------------------------------------------- coding

// One call each way over lengths around one and two blocks and around a
// pipeline chunk; the pipeline's runs are checked with the mode model
// (test_modes.cpp). cmECB encrypts a partial block both ways, so only its
// whole blocks come back.
TEST_P(EveryCipher, DecryptionUndoesEncryptionInEveryCodingMode) {
  const size_t B = size_t(BlockSize());
  auto C = Keyed(Class(), Pattern(size_t(MaxKeySize()), 9));
  for (TCipherMode M : {cmCTS, cmCBC, cmCFB, cmOFB, cmECB}) {
    C->Mode = M;
    for (size_t N : {size_t(1), B - 1, B, B + 1, 2 * B + 1, size_t(4095), size_t(4096), size_t(4097), 8192 + B + 3}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(M) << ", " << N << " bytes");
      const TBytes Plain = Pattern(N, uint32_t(N));
      TBytes Coded(N), Back(N);
      C->ResetChain();
      C->EncipherBuffer(Plain.data(), Coded.data(), int32_t(N));
      C->ResetChain();
      C->DecipherBuffer(Coded.data(), Back.data(), int32_t(N));
      if (N >= B) {
        EXPECT_NE(Coded, Plain);
      }
      const size_t Restored = M == cmECB ? N - N % B : N;
      EXPECT_EQ(TBytes(Back.begin(), Back.begin() + Restored), TBytes(Plain.begin(), Plain.begin() + Restored));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, EveryCipher, ::testing::ValuesIn(EveryCipherClass()), ClassCaseName);

}  // namespace
