/*
 * Implements the cipher base: each object keeps its initial vector, chain value, scratch block and
 * key schedule in one word-aligned vector sized from its class's geometry, and wipes it on
 * construction, rekeying and destruction. A class's Init runs between StartKeySetup and
 * FinishKeySetup, or InitKey hashes a key text and hands the digest to Init. Only after that may
 * EncipherBuffer, DecipherBuffer or StartProcess run; otherwise they throw ECipherException with
 * NotInitializedCode. Coding runs the mode engine over the block routines, the process hooks reset
 * or scramble the chain, and a counted registry lists the cipher classes.
 */
#include "cipherlib/Cipher.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "cipherlib/CipherModes.h"
#include "platform/core/Module.h"
#include "cipherlib/VexelConst.h"
#include "cipherlib/ciphers/Blowfish.h"
#include "cipherlib/ciphers/Gost.h"
#include "cipherlib/ciphers/IDEA.h"
#include "cipherlib/ciphers/Q128.h"
#include "cipherlib/ciphers/SAFER.h"
#include "cipherlib/ciphers/SCOP.h"
#include "cipherlib/ciphers/Shark.h"
#include "cipherlib/ciphers/Square.h"
#include "cipherlib/ciphers/TEA.h"
#include "cipherlib/ciphers/ThreeWay.h"
#include "cipherlib/ciphers/Twofish.h"

// ---------------------------------------------------------------- class level

namespace {
// The base class reports zero sizes, answers the raw self-test input as its known answer and makes
// no objects, so Create answers null for it.
TCipherGeometry NoGeometry() { return {0, 0, 0}; }
const uint8_t* BaseKnownAnswer() { return SelfTestInput(); }
TCipher* NoObject(TProtection*) { return nullptr; }
}  // namespace

const TCipherClassInfo TCipher::ClassInfo = {
    {"TCipher", &TProtection::ClassInfo, MainModule}, NoGeometry, BaseKnownAnswer, NoObject};

// A null class answers 0 instead of being dereferenced.
int32_t ClassMaxKeySize(TCipherClass C) { return C ? C->Geometry().MaxKeySize : 0; }

const uint8_t* CipherKnownAnswer(TCipherClass C) {
  static std::mutex Lock;
  // Nodes of a map never move, so the answered addresses stay valid.
  static std::map<TCipherClass, std::array<uint8_t, 32>> Answers;
  std::lock_guard G(Lock);
  auto It = Answers.find(C);
  if (It != Answers.end()) return It->second.data();

  std::array<uint8_t, 32> Block;
  std::memcpy(Block.data(), SelfTestInput(), Block.size());
  std::unique_ptr<TCipher> Cipher(C->New(nullptr));
  // A class without objects answers the plain self-test input; this is not cached, so each call
  // asks New again.
  if (!Cipher) return SelfTestInput();
  const std::string_view Name = C->ClassName;
  // The characters of the class name are the raw key, and no initial vector is given.
  Cipher->Init(Name.data(), static_cast<int32_t>(Name.size()), nullptr);
  Cipher->Mode = cmCTS;
  // 32 bytes in cmCTS: for an 8- or 16-byte block that is 4 or 2 whole blocks; for a 12-byte
  // block, 2 whole blocks and 8 bytes coded as key stream.
  Cipher->EncipherBuffer(Block.data(), Block.data(), static_cast<int32_t>(Block.size()));
  return Answers.emplace(C, Block).first->second.data();
}

// ---------------------------------------------------------------- life

namespace {
// Rounds up to whole 32-bit words and treats negatives as 0: 8 bytes give 2 words, 12 give 3, 5
// give 2.
int32_t Words(int32_t Bytes) { return (std::max(Bytes, 0) + 3) / 4; }
}  // namespace

TCipher::TCipher(TCipherClass C, TProtection* AProtection)
    : TProtection(AProtection), FKeyHashClass(DefaultHashClass()) {
  const TCipherGeometry G = C->Geometry();
  FBlockSize = G.BlockSize;
  FMaxKeySize = G.MaxKeySize;
  FScheduleSize = G.ScheduleSize;
  FBlockWords = Words(FBlockSize);
  // Three block areas, then the schedule: a 16-byte block with a 100-byte schedule gives 3*4+25 =
  // 37 words.
  FAreas.resize(3 * FBlockWords + Words(FScheduleSize));
  // The new object starts uninitialised, with VectorFill vectors for FinishKeySetup to encrypt
  // when no vector is given.
  ClearState();
}

// Wipes the key material before the vector is freed, then drops this object's reference on the key
// hash if it is still live.
TCipher::~TCipher() {
  ClearState();
  ReleaseIfLive(FKeyHashObject);
}

TCipher* TCipher::Create(TCipherClass C, const std::string& KeyText, TProtection* AProtection) {
  if (!C) return nullptr;
  std::unique_ptr<TCipher> Cipher(C->New(AProtection));
  // If InitKey throws, the unique_ptr deletes the object; on success the caller owns it.
  if (Cipher && !KeyText.empty()) Cipher->InitKey(KeyText, nullptr);
  return Cipher.release();
}

void TCipher::ClearState() {
  ChangeState(InitializedBit, false);
  // The areas lie end to end (with at most a few padding bytes between
  // them), so each pass is one fill; the two vectors come first.
  uint8_t* const All = InitVector();
  const size_t Total = FAreas.size() * 4;
  // Vectors spans the initial vector and the chain value, which end where Scratch starts.
  const size_t Vectors = Scratch() - All;
  SecureFill(All, Total, 0xAA);
  SecureFill(All, Total, 0x55);
  SecureFill(All, Vectors, VectorFill);
  SecureFill(All + Vectors, Total - Vectors, 0);
}

// ---------------------------------------------------------------- state and key frame

void TCipher::ChangeState(int Bit, bool On) {
  // Bit must lie in 0..31; shifting a 32-bit value further is undefined.
  if (On)
    FStateFlags |= uint32_t(1) << Bit;
  else
    FStateFlags &= ~(uint32_t(1) << Bit);
}

void TCipher::StartKeySetup(int32_t& Size) {
  ClearState();  // also marks the cipher not initialised
  // A caller's Init then works with the clamped length: a 40-byte key for a class whose maximum is
  // 16 goes on as 16, and a negative size as 0.
  Size = std::clamp(Size, int32_t(0), FMaxKeySize);
}

void TCipher::FinishKeySetup(const void* IV) {
  // With no vector given, the VectorFill block encrypted under the new key becomes the vector, so
  // it depends on the key. The bit is set last, and EncryptBlock does not check it.
  if (IV)
    std::memcpy(InitVector(), IV, FBlockSize);
  else
    EncryptBlock(InitVector());  // ClearState has filled it with VectorFill
  std::memcpy(ChainValue(), InitVector(), FBlockSize);
  ChangeState(InitializedBit, true);
}

// Each cipher class overrides these; the base versions leave the block unchanged, and the base
// Init never marks the cipher initialised.
void TCipher::EncryptBlock(uint8_t*) {}
void TCipher::DecryptBlock(uint8_t*) {}
void TCipher::Init(const void*, int32_t, const void*) {}

void TCipher::ResetChain() {
  // A chain that has moved leaves its last value in Scratch before going back to the vector; an
  // unmoved chain leaves Scratch as it was.
  if (CompareBytes(ChainValue(), InitVector(), FBlockSize) == 0) return;
  std::memcpy(Scratch(), ChainValue(), FBlockSize);
  std::memcpy(ChainValue(), InitVector(), FBlockSize);
}

void TCipher::RaiseCipherError(int32_t Code, const std::string& Message) { throw ECipherException(Message, Code); }

void TCipher::CheckInitialized() const {
  if (!Initialized()) RaiseCipherError(NotInitializedCode, FormatMessage(VexelConst::sNotInitialized, ClassName()));
}

// ---------------------------------------------------------------- pipeline

void TCipher::ApplyChainRule(TProcessAction Action) {
  switch (Action) {
    // Runs at both ends of a process: measuring lets the chain run on so a check value covers
    // every run, erasing fills it with clock-seeded noise, and any other action puts it back at
    // the vector.
    case acMeasure: break;  // the chain runs on across runs
    case acErase: SeededNoise(ClockSeed(), ChainValue(), FBlockSize); break;
    default: ResetChain(); break;
  }
}

void TCipher::StartProcess(TProcessAction Action) {
  // Checked before the chain or the base class are touched.
  CheckInitialized();
  ApplyChainRule(Action);
  TProtection::StartProcess(Action);
}

void TCipher::EndProcess(TProcessAction Action) {
  TProtection::EndProcess(Action);
  ApplyChainRule(Action);
}

void TCipher::ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction Action) {
  // The attached object is the inner layer: it codes first and decodes last.
  if (Action == acDecode) {
    // Whether or not this cipher codes the action, the attached object still gets the chunk.
    if (HasAction(ActionsEnabled, acDecode)) DecipherBuffer(Buffer, Buffer, Size);
    TProtection::ProcessChunk(Buffer, Size, Action);
  } else {
    TProtection::ProcessChunk(Buffer, Size, Action);
    if (HasAction(ActionsEnabled, Action)) EncipherBuffer(Buffer, Buffer, Size);
  }
}

// ---------------------------------------------------------------- modes

void TCipher::CodeBuffer(bool Decrypt, const uint8_t* Source, uint8_t* Dest, int32_t Size) {
  // RunModes<0> chooses the engine by FBlockSize at run time, and each block goes through a
  // virtual call.
  RunModes(
      Decrypt, Source, Dest, Size, [this](uint8_t* B) { EncryptBlock(B); }, [this](uint8_t* B) { DecryptBlock(B); });
}

void TCipher::EncipherBuffer(const void* Source, void* Dest, int32_t Size) {
  CheckInitialized();
  // Sizes of 0 or less code nothing, but an unkeyed cipher still throws.
  if (Size > 0) CodeBuffer(false, static_cast<const uint8_t*>(Source), static_cast<uint8_t*>(Dest), Size);
}

void TCipher::DecipherBuffer(const void* Source, void* Dest, int32_t Size) {
  CheckInitialized();
  if (Size > 0) CodeBuffer(true, static_cast<const uint8_t*>(Source), static_cast<uint8_t*>(Dest), Size);
}

// ---------------------------------------------------------------- text keys

void TCipher::InitKey(const std::string& KeyText, const void* IV) {
  THash* H = KeyHashInstance();
  H->StartDigest();
  H->FeedAll(KeyText.data(), KeyText.size());
  H->FinishDigest();
  const int32_t DigestSize = H->DigestSize();
  // Init gets the digest cut to the class's maximum: a 20-byte digest for a class whose maximum is
  // 16 keys with its first 16 bytes.
  Init(H->DigestBytes(), std::min(DigestSize, FMaxKeySize), IV);
  // Encrypting the digest in place leaves no key bytes in the hash object.
  EncipherBuffer(H->DigestBytes(), H->DigestBytes(), DigestSize);
  // Encrypting the digest moved the chain; this puts it back at the vector before the first
  // coding.
  ResetChain();
}

THash* TCipher::KeyHashInstance() {
  // The held hash is reused while it is a live THash; a new one gets a reference that the
  // destructor or ChooseKeyHashClass releases.
  if (IsLiveObject(FKeyHashObject, &THash::ClassInfo)) return static_cast<THash*>(FKeyHashObject.Raw());
  if (!FKeyHashClass) FKeyHashClass = DefaultHashClass();
  // A stale reference is replaced without being released.
  THash* H = THash::Create(FKeyHashClass, nullptr);
  FKeyHashObject = H;
  H->AddRef();
  return H;
}

void TCipher::ChooseKeyHashClass(THashClass C) {
  // The current class keeps the held object; any other releases it, so the next InitKey makes one
  // of the new class. Null chooses the default.
  if (C == FKeyHashClass) return;
  ReleaseIfLive(FKeyHashObject);
  FKeyHashObject = {};
  FKeyHashClass = C ? C : DefaultHashClass();
}

// ---------------------------------------------------------------- registry

namespace {

// The classes registered at start, in list order: class, display name (blank:
// derived from the class name), description.
struct TStartEntry {
  TCipherClass Class;
  const char* Name;
  const char* Description;
};
const TStartEntry StartClasses[] = {
    {&TCipher_3Way::ClassInfo, "", ""},
    {&TCipher_Blowfish::ClassInfo, "", ""},
    {&TCipher_Gost::ClassInfo, "", ""},
    {&TCipher_IDEA::ClassInfo, "", "free for non-commercial"},
    {&TCipher_Q128::ClassInfo, "", ""},
    {&TCipher_SAFER_K40::ClassInfo, "SAFER-K40", ""},
    {&TCipher_SAFER_SK40::ClassInfo, "SAFER-SK40", "Keyscheduling"},
    {&TCipher_SAFER_K64::ClassInfo, "SAFER-K64", ""},
    {&TCipher_SAFER_SK64::ClassInfo, "SAFER-SK64", "Keyscheduling"},
    {&TCipher_SAFER_K128::ClassInfo, "SAFER-K128", ""},
    {&TCipher_SAFER_SK128::ClassInfo, "SAFER-SK128", "Keyscheduling"},
    {&TCipher_SCOP::ClassInfo, "", ""},
    {&TCipher_Shark::ClassInfo, "", ""},
    {&TCipher_Square::ClassInfo, "", ""},
    {&TCipher_TEA::ClassInfo, "TEA", ""},
    {&TCipher_TEAN::ClassInfo, "TEA extended", ""},
    {&TCipher_Twofish::ClassInfo, "", ""},
};

TClassRegistry<TCipherClassInfo> Registry;
// Counts CipherUnitInitialize calls, so nested initialise and finalise pairs set up and free the
// registry once.
int StartCount = 0;

}  // namespace

TCipherClass DefaultCipherClass() { return &TCipher_Blowfish::ClassInfo; }

std::vector<TCipherListEntry>& CipherClassList() { return Registry.List(); }

bool AddCipherClass(TCipherClass C, const std::string& Name, const std::string& Description) {
  return Registry.Add(C, Name, Description);
}

TCipherClass FindCipherClass(const std::string& Name) { return Registry.Find(Name); }
std::string CipherDisplayName(TCipherClass C) { return Registry.DisplayName(C); }
std::string CipherDescription(TCipherClass C) { return Registry.Text(C); }
void DropModuleCipherClasses(TModuleHandle Module) { Registry.DropModule(Module); }

void CipherUnitInitialize() {
  // Only the first call sets up: it hooks module unloads so that they drop their classes, then
  // adds the table's classes.
  if (StartCount++ > 0) return;
  BlowfishForms.Choose();
  AddModuleUnloadProc(DropModuleCipherClasses);
  for (const TStartEntry& E : StartClasses) AddCipherClass(E.Class, E.Name, E.Description);
}

void CipherUnitFinalize() {
  // A finalise with no matching initialise does nothing. After two initialises, the first finalise
  // only brings the count to 1; the second unhooks and frees.
  if (StartCount == 0 || --StartCount > 0) return;
  RemoveModuleUnloadProc(DropModuleCipherClasses);
  Registry.Free();
}
