/*
 * Implements the hash base class, its use as a coder in the protection pipeline, the keyed digest
 * TMAC and the hash class registry. A digest is made by StartDigest, any number of Feed calls and
 * FinishDigest, after which DigestBytes holds DigestSize bytes. ApplyProtectionHook runs at start
 * and finish, so an attached TMAC keys and seals the digest, and any other attached object
 * obscures it. As a coder, ProcessChunk sends encode and decode to a key stream, obscure and erase
 * to a digest chain, and measure to Feed. All registry functions share one file-local registry,
 * which HashUnitInitialize fills and HashUnitFinalize frees.
 */
#include "cipherlib/Hash.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/core/Module.h"
#include "cipherlib/hashes/Checksum.h"
#include "cipherlib/hashes/Haval.h"
#include "cipherlib/hashes/MD4.h"
#include "cipherlib/hashes/RipeMD.h"
#include "cipherlib/hashes/SHA.h"
#include "cipherlib/hashes/Sapphire.h"
#include "cipherlib/hashes/SnefruTiger.h"
#include "cipherlib/hashes/SquareHash.h"

// ---------------------------------------------------------------- THash

const THashClassInfo THash::ClassInfo = HashClassInfo<THash, TProtection>("THash");
const THashClassInfo TChecksum::ClassInfo = HashClassInfo<TChecksum, THash>("TChecksum");

int32_t THash::ClassDigestSize() { return 0; }
const uint8_t* THash::ClassReferenceDigest() { return SelfTestInput(); }

// The caller owns the new object; a null class gives null.
THash* THash::Create(THashClass C, TProtection* AProtection) { return C ? C->New(AProtection) : nullptr; }

void THash::StartDigest() { ApplyProtectionHook(true); }
void THash::Feed(const void*, int32_t) {}
void THash::FinishDigest() { ApplyProtectionHook(false); }

void THash::FeedAll(const void* Data, size_t Size) {
  auto* P = static_cast<const uint8_t*>(Data);
  while (Size > 0) {
    // Feed takes an int32_t size, so larger inputs go in pieces: 5,000,000,000 bytes go as
    // 2147483647, 2147483647 and 705032706.
    const auto N = static_cast<int32_t>(std::min<size_t>(Size, INT32_MAX));
    Feed(P, N);
    P += N;
    Size -= static_cast<size_t>(N);
  }
}
// The base has no state; with a digest size of 0 nothing is read or written here.
uint8_t* THash::DigestBytes() { return const_cast<uint8_t*>(SelfTestInput()); }

void THash::WipeDigest(void* Area, size_t Size) { SecureFill(Area, Size, 0); }

void THash::ApplyProtectionHook(bool IsStart) {
  TProtection* P = AttachedOrNil();
  if (!P) return;
  // A TMAC acts at both start and finish; any other attached object acts only at finish, coding
  // the digest area in place.
  if (P->InheritsFrom(&TMAC::ClassInfo)) {
    TMAC* M = static_cast<TMAC*>(P);
    if (IsStart)
      M->MixKey(this);
    else
      M->SealDigest(this);
  } else if (!IsStart) {
    P->ProcessBuffer(DigestBytes(), DigestSize(), acObscure);
  }
}

std::string THash::DigestOfText(THashClass C, const std::string& Text, TProtection* Protection, int32_t FormatId) {
  // The temporary is deleted on return, and a null class gives an empty text.
  std::unique_ptr<THash> H(Create(C, Protection));
  if (!H) return {};
  H->StartDigest();
  H->FeedAll(Text.data(), Text.size());
  H->FinishDigest();
  return BytesToText(H->DigestBytes(), H->DigestSize(), FormatId);
}

// ---------------------------------------------------------------- hash as a coder

void THash::StartProcess(TProcessAction Action) {
  StartDigest();
  // Erasing overwrites the fresh digest area with clock-seeded noise, so the digest chain that
  // replaces the data starts from an unpredictable state.
  if (Action == acErase) SeededNoise(ClockSeed(), DigestBytes(), DigestSize());
  TProtection::StartProcess(Action);
}

void THash::EndProcess(TProcessAction Action) {
  TProtection::EndProcess(Action);
  // Measuring leaves the finished digest readable at DigestBytes; every other action leaves a
  // freshly started state behind.
  if (Action == acMeasure)
    FinishDigest();
  else
    StartDigest();
}

void THash::ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction Action) {
  // Decoding undoes the layers in reverse: this hash first, then the attached object.
  if (Action != acDecode) TProtection::ProcessChunk(Buffer, Size, Action);
  if (Buffer && HasAction(ActionsEnabled, Action)) {
    switch (Action) {
      case acEncode:
      case acDecode: KeyStream(Buffer, Size); break;
      case acObscure:
      case acErase: DigestChain(Buffer, Size); break;
      case acMeasure: Feed(Buffer, Size); break;
    }
  }
  if (Action == acDecode) TProtection::ProcessChunk(Buffer, Size, Action);
}

// A class with no digest (the bases) would make no progress: it leaves the data alone.
void THash::KeyStream(uint8_t* Buffer, int32_t Size) {
  const int32_t N = DigestSize();
  if (N <= 0) return;
  // Since FinishDigest does not restart, each round continues the previous state. With N = 16 and
  // Size = 40, the rounds XOR 16, 16 and then 8 bytes.
  for (int32_t Pos = 0, M; Pos < Size; Pos += M) {
    // The hash is fed its own digest area, not a copy.
    Feed(DigestBytes(), N);
    FinishDigest();
    M = std::min(N, Size - Pos);
    XorBuffers(Buffer + Pos, DigestBytes(), M, Buffer + Pos);
  }
}

void THash::DigestChain(uint8_t* Buffer, int32_t Size) {
  const int32_t N = DigestSize();
  if (N <= 0) return;
  for (int32_t Pos = 0, M; Pos < Size; Pos += M) {
    // Each piece is replaced by the running digest cut to its length, so every output piece
    // depends on all the pieces before it.
    M = std::min(N, Size - Pos);
    Feed(Buffer + Pos, M);
    FinishDigest();
    std::memcpy(Buffer + Pos, DigestBytes(), M);
  }
}

// ---------------------------------------------------------------- TMAC

const TClassInfo TMAC::ClassInfo{"TMAC", &TProtection::ClassInfo};

void WipeText(std::string& S) {
  // An empty text has nothing to wipe; the three passes run over the whole text otherwise.
  if (S.empty()) return;
  SecureFill(S.data(), S.size(), 0xAA);
  SecureFill(S.data(), S.size(), 0x55);
  SecureFill(S.data(), S.size(), 0x00);
}

TMAC::TMAC(const std::string& AKeyText, TProtection* AProtection) : TProtection(AProtection), FKeyText(AKeyText) {}

TMAC::~TMAC() {
  WipeText(FKeyText);
  FKeyText.clear();
}

void TMAC::SetKeyText(const std::string& Value) {
  // Assigning the key text to itself would otherwise wipe the value before copying it.
  if (&Value == &FKeyText) return;
  WipeText(FKeyText);
  FKeyText = Value;
}

void TMAC::MixKey(THash* Hash) {
  if (FKeyText.empty()) return;
  // The temporary hash gets the MAC's attached object, not the MAC itself. Only the shorter of the
  // key digest text and the target digest is XORed into the fresh state.
  std::string K = THash::DigestOfText(Hash->HashClass(), FKeyText, AttachedOrNil(), 1);
  const int32_t N = std::min<int32_t>(static_cast<int32_t>(K.size()), Hash->DigestSize());
  XorBuffers(Hash->DigestBytes(), K.data(), N, Hash->DigestBytes());
  // The key digest is wiped as soon as it is mixed in.
  WipeText(K);
}

void TMAC::SealDigest(THash* Hash) {
  // With nothing attached, the digest is left unchanged.
  if (TProtection* A = AttachedOrNil()) A->ProcessBuffer(Hash->DigestBytes(), Hash->DigestSize(), acObscure);
}

// ---------------------------------------------------------------- registry

namespace {
TClassRegistry<THashClassInfo> Registry;
}  // namespace

THashClass DefaultHashClass() { return &THash_RipeMD256::ClassInfo; }

std::vector<THashListEntry>& HashClassList() { return Registry.List(); }
bool AddHashClass(THashClass C, const std::string& Name, const std::string& Kind) {
  return Registry.Add(C, Name, Kind);
}
THashClass FindHashClass(const std::string& Name) { return Registry.Find(Name); }
std::string HashDisplayName(THashClass C) { return Registry.DisplayName(C); }
std::string HashKind(THashClass C) { return Registry.Text(C); }
void DropModuleHashClasses(TModuleHandle Module) { Registry.DropModule(Module); }

void HashUnitInitialize() {
  ExpandScheduleForms.Choose();
  Sha1BlockForms.Choose();
  TigerBlockForms.Choose();
  // Classes added by a module are dropped from the registry when that module unloads.
  AddModuleUnloadProc(DropModuleHashClasses);
  // One line per class, in the order of the list.
  static const struct {
    THashClass Class;
    const char* Name;
    const char* Kind;
  } Registered[] = {
      {&THash_MD4::ClassInfo, "Message Digest 4", "Hash"},
      {&THash_MD5::ClassInfo, "Message Digest 5", "Hash"},
      {&THash_SHA::ClassInfo, "Secure Hash Algorithm", "Hash"},
      {&THash_SHA1::ClassInfo, "Secure Hash Algorithm 1", "Hash"},
      {&THash_RipeMD128::ClassInfo, "Ripe Message Digest 128", "Hash"},
      {&THash_RipeMD160::ClassInfo, "Ripe Message Digest 160", "Hash"},
      {&THash_RipeMD256::ClassInfo, "Ripe Message Digest 256", "Hash"},
      {&THash_RipeMD320::ClassInfo, "Ripe Message Digest 320", "Hash"},
      {&THash_Haval128::ClassInfo, "Haval-128", "Hash"},
      {&THash_Haval160::ClassInfo, "Haval-160", "Hash"},
      {&THash_Haval192::ClassInfo, "Haval-192", "Hash"},
      {&THash_Haval224::ClassInfo, "Haval-224", "Hash"},
      {&THash_Haval256::ClassInfo, "Haval-256", "Hash"},
      {&THash_Sapphire128::ClassInfo, "Sapphire II-128", "Hash"},
      {&THash_Sapphire160::ClassInfo, "Sapphire II-160", "Hash"},
      {&THash_Sapphire192::ClassInfo, "Sapphire II-192", "Hash"},
      {&THash_Sapphire224::ClassInfo, "Sapphire II-224", "Hash"},
      {&THash_Sapphire256::ClassInfo, "Sapphire II-256", "Hash"},
      {&THash_Sapphire288::ClassInfo, "Sapphire II-288", "Hash"},
      {&THash_Sapphire320::ClassInfo, "Sapphire II-320", "Hash"},
      {&THash_Snefru::ClassInfo, "Snefru-256", "Hash"},
      {&THash_Square::ClassInfo, "Square", "Hash"},
      {&THash_Tiger::ClassInfo, "Tiger", "Hash"},
      {&THash_XOR16::ClassInfo, "XOR-16", "Checksum"},
      {&THash_XOR32::ClassInfo, "XOR-32", "Checksum"},
      {&THash_CRC16_CCITT::ClassInfo, "CRC-16 CCITT", "Checksum"},
      {&Thash_CRC16_Standard::ClassInfo, "CRC-16 Standard", "Checksum"},
      {&THash_CRC32::ClassInfo, "CRC-32", "Checksum"},
  };
  // Classes are registered in table order, which becomes their order in HashClassList.
  for (const auto& R : Registered) AddHashClass(R.Class, R.Name, R.Kind);
}

void HashUnitFinalize() {
  // The unload procedure is removed before the registry is freed, so a later module unload does
  // not reach the freed registry.
  RemoveModuleUnloadProc(DropModuleHashClasses);
  Registry.Free();
}
