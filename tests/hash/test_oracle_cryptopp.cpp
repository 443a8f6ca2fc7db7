// The published algorithms against Crypto++, fed whole and in random
// pieces, the block boundaries 55, 56, 63, 64 and 65 among the lengths.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/crc.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#include <gtest/gtest.h>

#include "tests/hash/HashTestUtil.h"
#include "cipherlib/hashes/Checksum.h"
#include "cipherlib/hashes/MD4.h"
#include "cipherlib/hashes/RipeMD.h"
#include "cipherlib/hashes/SHA.h"
#include "cipherlib/hashes/SnefruTiger.h"

using namespace hashtest;

namespace {

// Oracle digests Data in one Crypto++ call and returns lowercase hex, the same form DigestHex
// gives, so the two compare as strings.
template <class H>
std::string Oracle(const Bytes& Data) {
  H Hash;
  // A stack buffer of exactly the algorithm's digest size; sizeof Out then gives ToLowerHex that
  // length.
  uint8_t Out[H::DIGESTSIZE];
  Hash.CalculateDigest(Out, reinterpret_cast<const CryptoPP::byte*>(Data.data()), Data.size());
  return ToLowerHex(Out, sizeof Out);
}

struct TOracleCase {
  THashClass Class;
  // The Crypto++ oracle matching this class.
  std::string (*Digest)(const Bytes&);
};

// Crypto++ gives the CRC-32 least significant byte first, as the class does.
const TOracleCase OracleCases[] = {
    {&THash_MD4::ClassInfo, &Oracle<CryptoPP::Weak::MD4>},
    {&THash_MD5::ClassInfo, &Oracle<CryptoPP::Weak::MD5>},
    {&THash_SHA1::ClassInfo, &Oracle<CryptoPP::SHA1>},
    {&THash_RipeMD128::ClassInfo, &Oracle<CryptoPP::RIPEMD128>},
    {&THash_RipeMD160::ClassInfo, &Oracle<CryptoPP::RIPEMD160>},
    {&THash_RipeMD256::ClassInfo, &Oracle<CryptoPP::RIPEMD256>},
    {&THash_RipeMD320::ClassInfo, &Oracle<CryptoPP::RIPEMD320>},
    {&THash_Tiger::ClassInfo, &Oracle<CryptoPP::Tiger>},
    {&THash_CRC32::ClassInfo, &Oracle<CryptoPP::CRC32>},
};

class AgainstCryptopp : public testing::TestWithParam<TOracleCase> {};

TEST_P(AgainstCryptopp, RandomInputsWholeAndInPieces) {
  const THashClass C = GetParam().Class;
  // OverRandomInputs passes in both the data and a list of piece sizes. Each input is checked
  // twice against the same expected hex: once fed whole, and once cut into those pieces. A
  // split-dependent result fails only the second check.
  OverRandomInputs([&](const Bytes& Data, const std::vector<size_t>& Pieces) {
    const std::string Want = GetParam().Digest(Data);
    ASSERT_EQ(DigestHex(C, Data), Want) << "length " << Data.size();
    ASSERT_EQ(DigestHex(C, Data, Pieces), Want) << "length " << Data.size() << " in pieces";
  });
}

// ShortClassName turns the registered class name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Classes, AgainstCryptopp, testing::ValuesIn(OracleCases),
                         [](const auto& I) { return ShortClassName(I.param.Class->ClassName); });

}  // namespace
