// Published algorithms against Crypto++ and mhash over random lengths and
// random cuts into Feed calls.
#include <cryptopp/crc.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#include <mhash.h>

#include <cstdlib>
#include <random>

#include "HashTesting.h"
#include "hashes/Checksum.h"
#include "hashes/Haval.h"
#include "hashes/SHA.h"
#include "hashes/SnefruTiger.h"

using namespace hashtest;

namespace {

template <class T>
std::string CryptoppDigest(const Bytes& Data) {
  T H;
  uint8_t Out[T::DIGESTSIZE];
  H.CalculateDigest(Out, reinterpret_cast<const CryptoPP::byte*>(Data.data()), Data.size());
  return Hex(Out, sizeof(Out));
}

std::string MhashDigest(hashid Id, const Bytes& Data) {
  MHASH M = mhash_init(Id);
  mhash(M, Data.data(), static_cast<mutils_word32>(Data.size()));
  uint8_t* Out = static_cast<uint8_t*>(mhash_end(M));
  std::string S = Hex(Out, mhash_get_block_size(Id));
  std::free(Out);
  return S;
}

// Every length up to three blocks of 128 bytes, then random lengths; each
// fed once whole and once in random pieces.
template <class TCheck>
void OverRandomInputs(TCheck&& Check) {
  std::mt19937 Rng(20240601);
  std::vector<size_t> Lengths;
  for (size_t N = 0; N <= 3 * 128 + 1; ++N) Lengths.push_back(N);
  for (int I = 0; I < 40; ++I) Lengths.push_back(std::uniform_int_distribution<size_t>(0, 20000)(Rng));
  for (size_t N : Lengths) {
    Bytes Data(N, '\0');
    for (char& C : Data) C = static_cast<char>(Rng());
    std::vector<size_t> Pieces;
    for (int K = 0; K < 8; ++K) Pieces.push_back(std::uniform_int_distribution<size_t>(1, 300)(Rng));
    Check(Data, Pieces);
  }
}

}  // namespace

TEST(Oracle, Sha1AgainstCryptopp) {
  OverRandomInputs([](const Bytes& Data, const std::vector<size_t>& Pieces) {
    const std::string Want = CryptoppDigest<CryptoPP::SHA1>(Data);
    ASSERT_EQ(DigestOf(&THash_SHA1::ClassInfo, Data), Want) << Data.size();
    ASSERT_EQ(DigestOf(&THash_SHA1::ClassInfo, Data, Pieces), Want) << Data.size();
  });
}

TEST(Oracle, TigerAgainstCryptopp) {
  OverRandomInputs([](const Bytes& Data, const std::vector<size_t>& Pieces) {
    const std::string Want = CryptoppDigest<CryptoPP::Tiger>(Data);
    ASSERT_EQ(DigestOf(&THash_Tiger::ClassInfo, Data), Want) << Data.size();
    ASSERT_EQ(DigestOf(&THash_Tiger::ClassInfo, Data, Pieces), Want) << Data.size();
  });
}

TEST(Oracle, Crc32AgainstCryptopp) {
  OverRandomInputs([](const Bytes& Data, const std::vector<size_t>& Pieces) {
    const std::string Want = CryptoppDigest<CryptoPP::CRC32>(Data);
    ASSERT_EQ(DigestOf(&THash_CRC32::ClassInfo, Data, Pieces), Want) << Data.size();
  });
}

TEST(Oracle, HavalWithThreePassesAgainstMhash) {
  // mhash's HAVAL digests are the three-pass ones for every size.
  const struct {
    THashClass Class;
    hashid Id;
  } Sizes[] = {{&THash_Haval128::ClassInfo, MHASH_HAVAL128},
               {&THash_Haval160::ClassInfo, MHASH_HAVAL160},
               {&THash_Haval192::ClassInfo, MHASH_HAVAL192},
               {&THash_Haval224::ClassInfo, MHASH_HAVAL224},
               {&THash_Haval256::ClassInfo, MHASH_HAVAL256}};
  for (const auto& S : Sizes) {
    std::unique_ptr<THash_Haval256> H(static_cast<THash_Haval256*>(THash::Create(S.Class)));
    H->ChoosePasses(3);
    OverRandomInputs([&](const Bytes& Data, const std::vector<size_t>& Pieces) {
      const std::string Want = MhashDigest(S.Id, Data);
      ASSERT_EQ(DigestInPieces(*H, Data), Want) << S.Class->ClassName << " " << Data.size();
      ASSERT_EQ(DigestInPieces(*H, Data, Pieces), Want) << S.Class->ClassName << " " << Data.size();
    });
  }
}
