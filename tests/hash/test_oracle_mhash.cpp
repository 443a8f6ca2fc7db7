// HAVAL against mhash over random lengths and random cuts into Feed calls.
#include <mhash.h>

#include <cstdlib>
#include <random>

#include "tests/hash/HashTestUtil.h"
#include "cipherlib/hashes/Haval.h"

using namespace hashtest;

namespace {

// One-shot mhash digest. mhash_end returns a malloc'd buffer, freed only after it is converted to
// hex. mhash_get_block_size gives the digest length for Id.
std::string MhashDigest(hashid Id, const Bytes& Data) {
  MHASH M = mhash_init(Id);
  mhash(M, Data.data(), static_cast<mutils_word32>(Data.size()));
  uint8_t* Out = static_cast<uint8_t*>(mhash_end(M));
  std::string S = ToLowerHex(Out, mhash_get_block_size(Id));
  std::free(Out);
  return S;
}

}  // namespace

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
    // The cast reaches ChoosePasses through the THash_Haval256 type for every size in the table.
    std::unique_ptr<THash_Haval256> H(static_cast<THash_Haval256*>(THash::Create(S.Class)));
    // The pass count is set once, before any input. Each DigestInPieces call restarts the digest,
    // so every comparison counts on StartDigest keeping three passes.
    H->ChoosePasses(3);
    OverRandomInputs([&](const Bytes& Data, const std::vector<size_t>& Pieces) {
      const std::string Want = MhashDigest(S.Id, Data);
      // With no piece list, DigestInPieces feeds the whole input in a single Feed call.
      ASSERT_EQ(DigestInPieces(*H, Data), Want) << S.Class->ClassName << " " << Data.size();
      ASSERT_EQ(DigestInPieces(*H, Data, Pieces), Want) << S.Class->ClassName << " " << Data.size();
    });
  }
}
