// The established libraries beside ours: their ciphers and hashes behind
// small function objects, so the benchmarks drive every library the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Codes Size bytes in place; the chain runs on from call to call.
using TCoder = std::function<void(uint8_t* Data, size_t Size)>;
// Feeds Size bytes into a running digest.
using TFeeder = std::function<void(const uint8_t* Data, size_t Size)>;

enum class TPeerMode { ECB, CBC, CFB8 };

struct TCipherPeer {
  std::string Library;  // "Crypto++" or "OpenSSL"
  std::string Name;     // the algorithm as that library names it
  int KeySize;          // bytes; ours is keyed with the same bytes
  // Null when the library has no such mode.
  std::function<TCoder(TPeerMode Mode, bool Decrypt, const uint8_t* Key)> Coder;
  // A fresh key set-up of an existing object and one block encrypted under
  // it, as ours makes its initial vector (ours also wipes its old state).
  std::function<std::function<void()>(const uint8_t* Key)> KeySetup;
  // One block size of ECB encryption, for comparing definitions.
  int BlockSize;
  std::string Note;  // how their definition differs from ours, empty when it agrees
};

struct THashPeer {
  std::string Library;
  std::string Name;
  std::function<TFeeder()> Feeder;
  // The digest of Size bytes, for comparing definitions.
  std::function<std::vector<uint8_t>(const uint8_t* Data, size_t Size)> Digest;
};

// Peers of our cipher class ClassName ("TCipher_Blowfish"); none for ours alone.
std::vector<TCipherPeer> CipherPeers(const std::string& ClassName);
std::vector<THashPeer> HashPeers(const std::string& ClassName);
// OpenSSL 3 keeps Blowfish, IDEA, MD4 and RIPEMD in its legacy provider.
void LoadOpenSSLProviders();
