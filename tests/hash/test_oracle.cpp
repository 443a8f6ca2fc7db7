// The block-engine classes against Crypto++ over many lengths, the block
// boundaries 55, 56, 63, 64 and 65 among them.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <gtest/gtest.h>

#include "HashTest.h"
#include "hashes/MD4.h"
#include "hashes/RipeMD.h"

using namespace hashtest;

namespace {

// Oracle builds a Crypto++ hash of type H and digests all of Data in one CalculateDigest call. It
// returns the digest as raw bytes, the same form the second test makes from DigestBytes and
// DigestSize.
template <class H>
std::string Oracle(const std::string& Data) {
  H Hash;
  // The string is sized to the algorithm's digest length before the call, so CalculateDigest
  // writes straight into its buffer; even an empty Data gets a full-size digest.
  std::string D(H::DIGESTSIZE, '\0');
  Hash.CalculateDigest(reinterpret_cast<CryptoPP::byte*>(D.data()), reinterpret_cast<const CryptoPP::byte*>(Data.data()),
                       Data.size());
  return D;
}

struct TOracleCase {
  THashClass Class;
  // The Crypto++ Oracle instantiation whose output this class must match.
  std::string (*Digest)(const std::string&);
};

// MD4 and MD5 sit in Crypto++'s Weak namespace, which the define at the top makes reachable.
const TOracleCase OracleCases[] = {
    {&THash_MD4::ClassInfo, &Oracle<CryptoPP::Weak::MD4>},
    {&THash_MD5::ClassInfo, &Oracle<CryptoPP::Weak::MD5>},
    {&THash_RipeMD128::ClassInfo, &Oracle<CryptoPP::RIPEMD128>},
    {&THash_RipeMD160::ClassInfo, &Oracle<CryptoPP::RIPEMD160>},
    {&THash_RipeMD256::ClassInfo, &Oracle<CryptoPP::RIPEMD256>},
    {&THash_RipeMD320::ClassInfo, &Oracle<CryptoPP::RIPEMD320>},
};

class AgainstOracle : public testing::TestWithParam<TOracleCase> {};

TEST_P(AgainstOracle, EveryLengthUpToThreeBlocks) {
  // Lengths 0 to 192 cover up to three 64-byte blocks. Each length seeds Noise with its own value,
  // so every length gets different data.
  for (size_t Len = 0; Len <= 192; ++Len) {
    const std::string Data = Noise(Len, static_cast<uint32_t>(Len));
    ASSERT_EQ(DigestOf(GetParam().Class, Data), GetParam().Digest(Data)) << "length " << Len;
  }
}

TEST_P(AgainstOracle, RandomLengthsFedInRandomPieces) {
  uint32_t Seed = 12345;
  // A linear congruential step that drops the low 8 bits of the state and gives a value in [0,
  // Range).
  auto Next = [&Seed](uint32_t Range) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % Range;
  };
  // One object serves all 40 rounds, so StartDigest must clear everything left over from the round
  // before.
  std::unique_ptr<THash> H(THash::Create(GetParam().Class));
  for (int Round = 0; Round < 40; ++Round) {
    const std::string Data = Noise(Next(20000), Seed);
    H->StartDigest();
    for (size_t Pos = 0; Pos < Data.size();) {
      // Pieces run from 0 to 299 bytes and are cut to what remains. A draw of 0 feeds nothing and
      // the loop draws again, so empty Feed calls are covered too.
      size_t N = std::min<size_t>(Next(300), Data.size() - Pos);
      H->Feed(Data.data() + Pos, static_cast<int32_t>(N));
      Pos += N;
    }
    H->FinishDigest();
    ASSERT_EQ(std::string(reinterpret_cast<char*>(H->DigestBytes()), H->DigestSize()), GetParam().Digest(Data))
        << "length " << Data.size();
  }
}

// Drops the first six characters of the class name, so THash_MD4 gives the test name MD4.
INSTANTIATE_TEST_SUITE_P(Classes, AgainstOracle, testing::ValuesIn(OracleCases),
                         [](const auto& I) { return std::string(I.param.Class->ClassName.substr(6)); });

}  // namespace
