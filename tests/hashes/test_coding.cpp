// These families in the coding pipeline: measuring gives the plain digest,
// and the key stream undoes itself.
#include "HashTesting.h"
#include "Streams.h"
#include "hashes/Checksum.h"
#include "hashes/Haval.h"
#include "hashes/SHA.h"
#include "hashes/Sapphire.h"
#include "hashes/SnefruTiger.h"
#include "hashes/SquareHash.h"

using namespace hashtest;

namespace {

const THashClass CodedClasses[] = {
    &THash_SHA::ClassInfo,
    &THash_SHA1::ClassInfo,
    &THash_Haval160::ClassInfo,
    &THash_Haval256::ClassInfo,
    &THash_Sapphire128::ClassInfo,
    &THash_Sapphire288::ClassInfo,
    &THash_Snefru::ClassInfo,
    &THash_Square::ClassInfo,
    &THash_Tiger::ClassInfo,
    &THash_XOR16::ClassInfo,
    &THash_XOR32::ClassInfo,
    &THash_CRC16_CCITT::ClassInfo,
    &Thash_CRC16_Standard::ClassInfo,
    &THash_CRC32::ClassInfo,
};

Bytes Coded(THash& H, Bytes Data, TProcessAction Action) {
  H.ProcessBuffer(reinterpret_cast<uint8_t*>(Data.data()), static_cast<int32_t>(Data.size()), Action);
  return Data;
}

}  // namespace

TEST(HashFamilyCoding, MeasureLeavesTheDataAndTheDigest) {
  const Bytes Data = Pattern(1001, 21);
  for (THashClass C : CodedClasses) {
    std::unique_ptr<THash> H(THash::Create(C));
    EXPECT_EQ(Coded(*H, Data, acMeasure), Data) << C->ClassName;
    EXPECT_EQ(DigestHex(*H), DigestOf(C, Data)) << C->ClassName;
  }
}

TEST(HashFamilyCoding, DecodingUndoesEncoding) {
  // An odd length leaves a short last piece, a one-byte feed for the checksums.
  const Bytes Data = Pattern(777, 22);
  for (THashClass C : CodedClasses) {
    std::unique_ptr<THash> H(THash::Create(C));
    const Bytes Encoded = Coded(*H, Data, acEncode);
    // A sum that starts at 0 and is fed its own zero bytes stays 0: these
    // three give a key stream of zeros.
    const bool ZeroStream =
        C == &THash_XOR16::ClassInfo || C == &THash_XOR32::ClassInfo || C == &Thash_CRC16_Standard::ClassInfo;
    EXPECT_EQ(Encoded == Data, ZeroStream) << C->ClassName;
    EXPECT_EQ(Coded(*H, Data, acEncode), Encoded) << C->ClassName << ": the key stream is the same every run";
    EXPECT_EQ(Coded(*H, Encoded, acDecode), Data) << C->ClassName;
  }
}

TEST(HashFamilyCoding, SquareHashMeasuredFromAStreamKeepsTheOneCallDigest) {
  // The stream is read in chunks of whole blocks, so no partial block
  // changes the feed-forward.
  const Bytes Data = Pattern(3 * 4096 + 5, 23);
  TMemoryStream S;
  S.Write(Data.data(), static_cast<int64_t>(Data.size()));
  THash_Square H;
  H.ProcessStream(&S, nullptr, -1, acMeasure);
  EXPECT_EQ(DigestHex(H), DigestOf(&THash_Square::ClassInfo, Data));
}
