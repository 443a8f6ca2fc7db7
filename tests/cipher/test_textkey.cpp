#include "tests/cipher/CipherTestUtil.h"
#include "cipherlib/ciphers/Blowfish.h"
#include "cipherlib/ciphers/Q128.h"

namespace {

const TCipherClass Blowfish = &TCipher_Blowfish::ClassInfo;
const TCipherClass Q128 = &TCipher_Q128::ClassInfo;

// Published RIPEMD-256 digests of the texts.
TBytes RipeMD256(const std::string& Text) {
  for (const TVector& V : ReadVectors("ripemd.txt", "THash_RipeMD256"))
    if (V.at("input") == '"' + Text + '"') return Hex(V.at("digest"));
  ADD_FAILURE() << "no digest for " << Text;
  return {};
}

// A hash whose 20-byte digest is easy to predict: byte i is i plus the sum of
// the bytes fed.
class THash_Sum : public THash {
public:
  static const THashClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit THash_Sum(TProtection* P = nullptr) : THash(P) {}
  void StartDigest() override { Sum = 0; }
  void Feed(const void* Data, int32_t Size) override {
    for (int32_t I = 0; I < Size; ++I) Sum += static_cast<const uint8_t*>(Data)[I];
  }
  void FinishDigest() override {
    for (int I = 0; I < 20; ++I) Digest[I] = uint8_t(Sum + I);
  }
  uint8_t* DigestBytes() override { return Digest; }
  static TBytes Expected(const std::string& Text) {
    uint8_t Sum = 0;
    for (char C : Text) Sum += uint8_t(C);
    TBytes Out(20);
    for (int I = 0; I < 20; ++I) Out[I] = uint8_t(Sum + I);
    return Out;
  }

private:
  uint8_t Sum = 0;
  uint8_t Digest[20] = {};
};
int32_t SumDigestSize() { return 20; }
const uint8_t* SumReference() { return SelfTestInput(); }
const THashClassInfo THash_Sum::ClassInfo = {
    {"THash_Sum", &THash::ClassInfo, MainModule}, SumDigestSize, SumReference, [](TProtection* P) -> THash* {
      return new THash_Sum(P);
    }};

std::unique_ptr<TCipher> FromText(TCipherClass C, const std::string& Text) {
  std::unique_ptr<TCipher> Cipher(TCipher::Create(C));
  Cipher->InitKey(Text, nullptr);
  return Cipher;
}

TEST(TextKey, KeyIsTheLeadingDigestBytes) {
  for (const std::string Text : {"", "a", "abc", "message digest"}) {
    SCOPED_TRACE('"' + Text + '"');
    const TBytes Digest = RipeMD256(Text);
    ASSERT_EQ(Digest.size(), 32u);
    auto Q = FromText(Q128, Text);
    auto QRaw = Keyed(Q128, TBytes(Digest.begin(), Digest.begin() + 16));
    ExpectSameKey(*Q, *QRaw);
    auto B = FromText(Blowfish, Text);
    auto BRaw = Keyed(Blowfish, Digest);
    ExpectSameKey(*B, *BRaw);
    EXPECT_EQ(Span(B->ChainValue(), 8), Span(B->InitVector(), 8));
  }
}

TEST(TextKey, CreateWithTextEqualsCreateThenInitKey) {
  for (TCipherClass C : {Blowfish, Q128}) {
    std::unique_ptr<TCipher> Direct(TCipher::Create(C, "Correct Horse"));
    auto Later = FromText(C, "Correct Horse");
    ExpectSameKey(*Direct, *Later);
    TBytes A = Pattern(50), B = Pattern(50);
    Direct->ProcessBuffer(A.data(), 50, acEncode);
    Later->ProcessBuffer(B.data(), 50, acEncode);
    EXPECT_EQ(A, B);
    // Keying twice with one text is the same as once.
    Later->InitKey("Correct Horse", nullptr);
    ExpectSameKey(*Direct, *Later);
  }
}

TEST(TextKey, TextsAreCaseSensitive) {
  auto Lower = FromText(Q128, "secret");
  auto Upper = FromText(Q128, "Secret");
  EXPECT_NE(Span(Lower->Schedule(), 256), Span(Upper->Schedule(), 256));
}

TEST(TextKey, EmptyTextLeavesNoKeyButIsAValidKeyText) {
  std::unique_ptr<TCipher> C(TCipher::Create(Blowfish, ""));
  uint8_t Data[8] = {};
  EXPECT_FALSE(C->Initialized());
  EXPECT_THROW(C->EncipherBuffer(Data, Data, 8), ECipherException);
  C->InitKey("", nullptr);
  EXPECT_TRUE(C->Initialized());
  C->EncipherBuffer(Data, Data, 8);
}

TEST(TextKey, GivenVectorIsUsed) {
  const TBytes IV = Pattern(16, 40);
  std::unique_ptr<TCipher> C(TCipher::Create(Q128));
  C->InitKey("abc", IV.data());
  EXPECT_EQ(Span(C->InitVector(), 16), IV);
  EXPECT_EQ(Span(C->ChainValue(), 16), IV);
}

TEST(TextKey, DigestIsEncryptedAfterUse) {
  const TBytes Digest = RipeMD256("abc");
  std::unique_ptr<TCipher> C(TCipher::Create(Blowfish));
  C->InitKey("abc", nullptr);
  THash* H = C->KeyHashInstance();
  auto Expected = Keyed(Blowfish, Digest);
  TBytes Coded = Digest;
  Expected->EncipherBuffer(Coded.data(), Coded.data(), 32);
  EXPECT_EQ(Span(H->DigestBytes(), 32), Coded);
  // The chain register moved by that encryption is back at the vector.
  EXPECT_EQ(Span(C->ChainValue(), 8), Span(C->InitVector(), 8));
  EXPECT_EQ(Span(C->Scratch(), 8), Span(Expected->ChainValue(), 8));

  // In a check-value mode the digest stays as it is.
  C->Mode = cmCBCMAC;
  C->InitKey("abc", nullptr);
  EXPECT_EQ(Span(H->DigestBytes(), 32), Digest);
}

TEST(TextKey, KeyHashObjectIsKeptOrFreedByClass) {
  std::unique_ptr<TCipher> C(TCipher::Create(Q128));
  EXPECT_EQ(C->KeyHashClass(), DefaultHashClass());
  C->InitKey("one", nullptr);
  const TObjRef<THash> First(C->KeyHashInstance());
  EXPECT_EQ(First.Raw()->RefCount(), 1);
  EXPECT_EQ(First.Raw()->ClassType(), DefaultHashClass());
  C->ChooseKeyHashClass(DefaultHashClass());
  C->InitKey("two", nullptr);
  EXPECT_TRUE(First == C->KeyHashInstance());

  C->ChooseKeyHashClass(&THash_Sum::ClassInfo);
  EXPECT_FALSE(IsLiveObject(First, &THash::ClassInfo));
  EXPECT_EQ(C->KeyHashClass(), &THash_Sum::ClassInfo);
  C->InitKey("xyz", nullptr);
  EXPECT_EQ(C->KeyHashInstance()->ClassType(), &THash_Sum::ClassInfo);
  // The 20-byte digest gives Q128 its first 16 bytes and Blowfish all 20.
  const TBytes Digest = THash_Sum::Expected("xyz");
  auto Raw = Keyed(Q128, TBytes(Digest.begin(), Digest.begin() + 16));
  ExpectSameKey(*C, *Raw);
  std::unique_ptr<TCipher> B(TCipher::Create(Blowfish));
  B->ChooseKeyHashClass(&THash_Sum::ClassInfo);
  B->InitKey("xyz", nullptr);
  auto BRaw = Keyed(Blowfish, Digest);
  ExpectSameKey(*B, *BRaw);

  // Nothing means the default class.
  C->ChooseKeyHashClass(nullptr);
  EXPECT_EQ(C->KeyHashClass(), DefaultHashClass());
}

// A key hash that someone else frees is replaced, not released again.
TEST(TextKey, StaleKeyHashIsReplaced) {
  std::unique_ptr<TCipher> C(TCipher::Create(Q128));
  THash* H = C->KeyHashInstance();
  H->AddRef();
  H->Release();  // back to the cipher's one reference
  H->Release();  // freed behind the cipher's back
  C->InitKey("abc", nullptr);
  const TBytes Digest = RipeMD256("abc");
  auto Raw = Keyed(Q128, TBytes(Digest.begin(), Digest.begin() + 16));
  ExpectSameKey(*C, *Raw);
}

// The programs' road: a key text through the key hash, then a cmCTS run over
// whole blocks and a partial one. Files coded by earlier builds must still
// decode, so these bytes never change. (Worked out apart from this library:
// Blowfish with Crypto++, Q128 with a separate model of the cipher and its
// table.)
TEST(TextKey, CodedBytesOfTheProgramsCiphersAreFixed) {
  const struct {
    TCipherClass Class;
    const char* Coded;
  } Cases[] = {
      {Blowfish, "924006DC4D994D47E79C61FCCCF0300E675689B662A5D7B8B96E43EFE50D90970BDAF1FFE90033016C7C40A893"},
      {Q128, "00AB2A851B06EBF26F648FBCA699BA8BDD8A3DA09A986206A318CBA5F521BE8049BCBDD75CFFF7400A7718C9CB"},
  };
  TBytes Plain(45);
  for (size_t I = 0; I < Plain.size(); ++I) Plain[I] = uint8_t(I);
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Class->ClassName);
    std::unique_ptr<TCipher> C(TCipher::Create(Case.Class, "Brenvik key"));
    TBytes Data = Plain;
    C->ProcessBuffer(Data.data(), int32_t(Data.size()), acEncode);
    EXPECT_EQ(ToHex(Data), Case.Coded);
    C->ProcessBuffer(Data.data(), int32_t(Data.size()), acDecode);
    EXPECT_EQ(Data, Plain);
  }
}

}  // namespace
