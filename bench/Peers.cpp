/*
 * Wraps Crypto++ and OpenSSL ciphers and hashes in the function objects of TCipherPeer and
 * THashPeer, picked by the class name of one of ours. AllCipherPeers and HashPeers map that name
 * to a list of peers, each filled in by a builder that sets library, name and sizes and the
 * lambdas that later code or key. Each Coder call makes a keyed object with a zero initial vector
 * and returns a lambda sharing it, so the chain runs on across calls. Present and every OpenSSL
 * fetch depend on the providers loaded, so LoadOpenSSLProviders comes before them.
 */
#include "bench/Peers.h"

#include <memory>
#include <stdexcept>

#include <crypto++/3way.h>
#include <crypto++/algparam.h>
#include <crypto++/argnames.h>
#include <crypto++/blowfish.h>
#include <crypto++/crc.h>
#include <crypto++/gost.h>
#include <crypto++/idea.h>
#include <crypto++/modes.h>
#include <crypto++/ripemd.h>
#include <crypto++/safer.h>
#include <crypto++/sha.h>
#include <crypto++/shark.h>
#include <crypto++/square.h>
#include <crypto++/tea.h>
#include <crypto++/tiger.h>
#include <crypto++/twofish.h>
// Defined before md4.h and md5.h so that the Weak namespace holding MD4 and MD5 is available to
// HashPeers.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md4.h>
#include <crypto++/md5.h>

#include <openssl/evp.h>
#include <openssl/provider.h>

namespace {

// The initial vector of every CBC and CFB coder; its 16 bytes cover the largest block size read
// from it, whether BC::BLOCKSIZE or OpenSSL's.
const uint8_t ZeroIV[16] = {};

// ---------------------------------------------------------------- Crypto++

// The mode's decryption or encryption object over BC.
template <template <class> class TMode, class BC>
std::shared_ptr<CryptoPP::SymmetricCipher> CryptoppModeObject(bool Decrypt) {
  // Both branches return the common SymmetricCipher base, so one switch can hold any mode's
  // object.
  if (Decrypt) return std::make_shared<typename TMode<BC>::Decryption>();
  return std::make_shared<typename TMode<BC>::Encryption>();
}

template <class BC>
TCoder CryptoppCoder(TPeerMode Mode, bool Decrypt, const uint8_t* Key, int KeySize, int Rounds) {
  CryptoPP::AlgorithmParameters P;
  // The false lets ECB, which takes no initial vector, ignore the parameter instead of throwing.
  P(CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(ZeroIV, BC::BLOCKSIZE), false);
  // Zero leaves the library's default round count; a set value such as 5 for SAFER-K with a 40-bit
  // key of ours overrides it.
  if (Rounds) P(CryptoPP::Name::Rounds(), Rounds);
  std::shared_ptr<CryptoPP::SymmetricCipher> C;
  switch (Mode) {
    case TPeerMode::ECB: C = CryptoppModeObject<CryptoPP::ECB_Mode, BC>(Decrypt); break;
    case TPeerMode::CBC: C = CryptoppModeObject<CryptoPP::CBC_Mode, BC>(Decrypt); break;
    case TPeerMode::CFB8:
      // A feedback size of one byte turns CFB into CFB8, coding byte by byte.
      P(CryptoPP::Name::FeedbackSize(), 1);
      C = CryptoppModeObject<CryptoPP::CFB_Mode, BC>(Decrypt);
      break;
  }
  C->SetKey(Key, KeySize, P);
  // The lambda holds the shared object, so its chain state lives on from call to call.
  return [C](uint8_t* Data, size_t Size) { C->ProcessData(Data, Data, Size); };
}

// TwoSchedules: their decryption needs a schedule of its own (ours makes
// both in one set-up), so their key set-up makes both too.
template <class BC>
TCipherPeer Cryptopp(const char* Name, int KeySize, int Rounds = 0, std::string Note = {}, bool TwoSchedules = false) {
  TCipherPeer P;
  P.Library = "Crypto++";
  P.Name = Name;
  P.KeySize = KeySize;
  P.BlockSize = BC::BLOCKSIZE;
  P.Note = std::move(Note);
  P.Coder = [KeySize, Rounds](TPeerMode Mode, bool Decrypt, const uint8_t* Key) {
    return CryptoppCoder<BC>(Mode, Decrypt, Key, KeySize, Rounds);
  };
  // The objects are made once; the returned closure re-keys them on each call, so a timed call
  // covers only the key schedule and one block.
  P.KeySetup = [KeySize, Rounds, TwoSchedules](const uint8_t* Key) -> std::function<void()> {
    auto C = std::make_shared<typename BC::Encryption>();
    auto D = std::make_shared<typename BC::Decryption>();
    CryptoPP::AlgorithmParameters Params;
    if (Rounds) Params(CryptoPP::Name::Rounds(), Rounds);
    std::vector<uint8_t> K(Key, Key + KeySize);
    return [C, D, K, Params, TwoSchedules] {
      C->SetKey(K.data(), K.size(), Params);
      // Only peers built with TwoSchedules, such as IDEA and Square, pay for the second schedule.
      if (TwoSchedules) D->SetKey(K.data(), K.size(), Params);
      uint8_t Block[BC::BLOCKSIZE] = {};
      C->ProcessBlock(Block);
    };
  };
  return P;
}

template <class H>
THashPeer CryptoppHash(const char* Name) {
  THashPeer P;
  P.Library = "Crypto++";
  P.Name = Name;
  // Each Feeder call makes a fresh hash shared by the returned lambda; it is never finalised, only
  // fed.
  P.Feeder = [] {
    auto Hash = std::make_shared<H>();
    return [Hash](const uint8_t* Data, size_t Size) { Hash->Update(Data, Size); };
  };
  // A one-shot digest from a new object, independent of any Feeder.
  P.Digest = [](const uint8_t* Data, size_t Size) {
    H Hash;
    std::vector<uint8_t> D(Hash.DigestSize());
    Hash.CalculateDigest(D.data(), Data, Size);
    return D;
  };
  return P;
}

// ---------------------------------------------------------------- OpenSSL

struct TSslCipherFree {
  void operator()(EVP_CIPHER_CTX* C) const { EVP_CIPHER_CTX_free(C); }
};
struct TSslMdFree {
  void operator()(EVP_MD_CTX* C) const { EVP_MD_CTX_free(C); }
};

std::shared_ptr<EVP_CIPHER_CTX> SslContext(const std::string& Name, bool Decrypt, const uint8_t* Key, int KeySize) {
  const EVP_CIPHER* Cipher = EVP_CIPHER_fetch(nullptr, Name.c_str(), nullptr);
  if (!Cipher) throw std::runtime_error("OpenSSL has no " + Name);
  std::shared_ptr<EVP_CIPHER_CTX> C(EVP_CIPHER_CTX_new(), TSslCipherFree());
  // Two steps: the cipher and direction first without a key, so the key length can be set for
  // variable-length ciphers such as BF, then key and vector with -1 keeping the direction.
  if (!EVP_CipherInit_ex2(C.get(), Cipher, nullptr, nullptr, Decrypt ? 0 : 1, nullptr) ||
      !EVP_CIPHER_CTX_set_key_length(C.get(), KeySize) ||
      !EVP_CipherInit_ex2(C.get(), nullptr, Key, ZeroIV, -1, nullptr))
    throw std::runtime_error("OpenSSL refuses " + Name);
  // With padding off, updates code whole blocks only and nothing is held back for a final block.
  EVP_CIPHER_CTX_set_padding(C.get(), 0);
  return C;
}

// Base is the name without its mode: "BF" gives "BF-ECB" and "BF-CBC".
TCipherPeer OpenSSL(const char* Base, int KeySize, int BlockSize) {
  TCipherPeer P;
  P.Library = "OpenSSL";
  P.Name = Base;
  P.KeySize = KeySize;
  P.BlockSize = BlockSize;
  const std::string B = Base;
  P.Coder = [B, KeySize](TPeerMode Mode, bool Decrypt, const uint8_t* Key) -> TCoder {
    // A null Coder tells the caller OpenSSL has no CFB8 here.
    if (Mode == TPeerMode::CFB8) return nullptr;
    auto C = SslContext(B + (Mode == TPeerMode::ECB ? "-ECB" : "-CBC"), Decrypt, Key, KeySize);
    return [C](uint8_t* Data, size_t Size) {
      int Out = 0;
      // The coded bytes overwrite the input in place; Out is not read.
      EVP_CipherUpdate(C.get(), Data, &Out, Data, static_cast<int>(Size));
    };
  };
  P.KeySetup = [B, KeySize](const uint8_t* Key) -> std::function<void()> {
    auto C = SslContext(B + "-ECB", false, Key, KeySize);
    std::vector<uint8_t> K(Key, Key + KeySize);
    return [C, K] {
      // Re-keys the existing ECB context: a null vector and -1 keep its cipher and direction.
      EVP_CipherInit_ex2(C.get(), nullptr, K.data(), nullptr, -1, nullptr);
      uint8_t Block[16] = {};
      int Out = 0;
      // The context's block size, 8 for BF, fits the 16-byte Block.
      EVP_CipherUpdate(C.get(), Block, &Out, Block, EVP_CIPHER_CTX_get_block_size(C.get()));
    };
  };
  return P;
}

THashPeer OpenSSLHash(const char* Name) {
  THashPeer P;
  P.Library = "OpenSSL";
  P.Name = Name;
  const std::string N = Name;
  // Each call fetches the digest and makes a newly initialised context.
  auto Fetch = [N] {
    const EVP_MD* Md = EVP_MD_fetch(nullptr, N.c_str(), nullptr);
    if (!Md) throw std::runtime_error("OpenSSL has no " + N);
    std::shared_ptr<EVP_MD_CTX> C(EVP_MD_CTX_new(), TSslMdFree());
    EVP_DigestInit_ex2(C.get(), Md, nullptr);
    return C;
  };
  P.Feeder = [Fetch] {
    auto C = Fetch();
    return [C](const uint8_t* Data, size_t Size) { EVP_DigestUpdate(C.get(), Data, Size); };
  };
  P.Digest = [Fetch](const uint8_t* Data, size_t Size) {
    auto C = Fetch();
    EVP_DigestUpdate(C.get(), Data, Size);
    // Sized for the largest digest, then cut to Len, for example 16 for MD5.
    std::vector<uint8_t> D(EVP_MAX_MD_SIZE);
    unsigned Len = 0;
    EVP_DigestFinal_ex(C.get(), D.data(), &Len);
    D.resize(Len);
    return D;
  };
  return P;
}

}  // namespace

void LoadOpenSSLProviders() {
  // The static runs the load once per process; a failure is cached, so every call after it throws
  // again.
  static const bool Loaded = [] {
    return OSSL_PROVIDER_load(nullptr, "default") != nullptr && OSSL_PROVIDER_load(nullptr, "legacy") != nullptr;
  }();
  if (!Loaded) throw std::runtime_error("OpenSSL: the default and legacy providers do not load");
}

// Debian's OpenSSL is built without some ciphers (IDEA): those peers drop out.
std::vector<TCipherPeer> Present(std::vector<TCipherPeer> Peers) {
  // Crypto++ peers always stay; an OpenSSL peer stays only when Name plus "-ECB" can be fetched,
  // the fetched cipher being freed straight away.
  std::erase_if(Peers, [](const TCipherPeer& P) {
    if (P.Library != "OpenSSL") return false;
    EVP_CIPHER* C = EVP_CIPHER_fetch(nullptr, (P.Name + "-ECB").c_str(), nullptr);
    EVP_CIPHER_free(C);
    return C == nullptr;
  });
  return Peers;
}

static std::vector<TCipherPeer> AllCipherPeers(const std::string& C) {
  using namespace CryptoPP;
  // SAFER-K40 and SK40 have no 5-byte key elsewhere: 8-byte keys, our rounds.
  const std::string ShortKey = "no 40-bit keys there: 64-bit key with our 5 rounds";
  const std::string TeaNote = "16 cycles as ours; their words are big-endian";
  // Both libraries key Blowfish with 16 bytes, the size ours is keyed with.
  if (C == "TCipher_Blowfish") return {Cryptopp<Blowfish>("Blowfish", 16), OpenSSL("BF", 16, 8)};
  if (C == "TCipher_IDEA") return {Cryptopp<IDEA>("IDEA", 16, 0, {}, true), OpenSSL("IDEA", 16, 8)};
  if (C == "TCipher_Gost") return {Cryptopp<GOST>("GOST", 32)};
  if (C == "TCipher_SAFER_K40") return {Cryptopp<SAFER_K>("SAFER-K", 8, 5, ShortKey)};
  if (C == "TCipher_SAFER_SK40") return {Cryptopp<SAFER_SK>("SAFER-SK", 8, 5, ShortKey)};
  if (C == "TCipher_SAFER_K64") return {Cryptopp<SAFER_K>("SAFER-K", 8, 6)};
  if (C == "TCipher_SAFER_SK64") return {Cryptopp<SAFER_SK>("SAFER-SK", 8, 6)};
  if (C == "TCipher_SAFER_K128") return {Cryptopp<SAFER_K>("SAFER-K", 16, 10)};
  if (C == "TCipher_SAFER_SK128") return {Cryptopp<SAFER_SK>("SAFER-SK", 16, 10)};
  if (C == "TCipher_TEA") return {Cryptopp<TEA>("TEA", 16, 16, TeaNote)};
  if (C == "TCipher_TEAN") return {Cryptopp<XTEA>("XTEA", 16, 16, TeaNote)};
  // 3-Way takes a 12-byte key and a schedule for each direction.
  if (C == "TCipher_3Way") return {Cryptopp<ThreeWay>("3-Way", 12, 0, {}, true)};
  if (C == "TCipher_Twofish") return {Cryptopp<Twofish>("Twofish", 32)};
  if (C == "TCipher_Shark") return {Cryptopp<SHARK>("SHARK", 16, 0, {}, true)};
  if (C == "TCipher_Square") return {Cryptopp<Square>("Square", 16, 0, {}, true)};
  return {};
}

// Unknown class names give an empty list both before and after filtering.
std::vector<TCipherPeer> CipherPeers(const std::string& C) { return Present(AllCipherPeers(C)); }

// Only MD4, MD5, SHA-1 and RIPEMD-160 have an OpenSSL peer; the rest have Crypto++ alone, and an
// unknown name gives none.
std::vector<THashPeer> HashPeers(const std::string& C) {
  using namespace CryptoPP;
  if (C == "THash_MD4") return {CryptoppHash<Weak::MD4>("MD4"), OpenSSLHash("MD4")};
  if (C == "THash_MD5") return {CryptoppHash<Weak::MD5>("MD5"), OpenSSLHash("MD5")};
  if (C == "THash_SHA1") return {CryptoppHash<SHA1>("SHA-1"), OpenSSLHash("SHA1")};
  if (C == "THash_RipeMD128") return {CryptoppHash<RIPEMD128>("RIPEMD-128")};
  if (C == "THash_RipeMD160") return {CryptoppHash<RIPEMD160>("RIPEMD-160"), OpenSSLHash("RIPEMD160")};
  if (C == "THash_RipeMD256") return {CryptoppHash<RIPEMD256>("RIPEMD-256")};
  if (C == "THash_RipeMD320") return {CryptoppHash<RIPEMD320>("RIPEMD-320")};
  if (C == "THash_Tiger") return {CryptoppHash<Tiger>("Tiger")};
  if (C == "THash_CRC32") return {CryptoppHash<CRC32>("CRC-32")};
  return {};
}
