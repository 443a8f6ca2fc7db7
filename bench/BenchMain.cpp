// The benchmarks: every cipher class in four modes, every hash class, key
// set-up, base 64, and the two-stage file run, each of ours beside the same
// work in Crypto++ and OpenSSL where they have the algorithm; with the
// windows built, Ostrel's text coding in its window.
//
// Names are kind/algorithm/operation/library; scripts/bench_report.py reads
// the JSON output, prints ours/theirs and draws the chart.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cipherlib/Cipher.h"
#include "cipherlib/Hash.h"
#include "bench/FileRunBench.h"
#include "bench/Peers.h"
#include "platform/core/Streams.h"
#include "bench/TextRun.h"

namespace {

constexpr size_t ChunkBytes = 4096;  // what the pipeline hands a coder

std::vector<uint8_t> Pattern(size_t Size, uint32_t Seed) {
  std::vector<uint8_t> V(Size);
  for (auto& B : V) {
    Seed = Seed * 1103515245u + 12345u;
    B = static_cast<uint8_t>(Seed >> 23);
  }
  return V;
}

std::string ShortName(std::string_view ClassName) {
  size_t U = ClassName.find('_');
  return std::string(U == std::string_view::npos ? ClassName : ClassName.substr(U + 1));
}

std::unique_ptr<TCipher> Keyed(TCipherClass C, const std::vector<uint8_t>& Key, TCipherMode Mode) {
  std::unique_ptr<TCipher> Cipher(TCipher::Create(C));
  Cipher->Init(Key.data(), static_cast<int32_t>(Key.size()), nullptr);
  Cipher->Mode = Mode;
  return Cipher;
}

// ---------------------------------------------------------------- the operations

struct TModeCase {
  const char* Name;
  TCipherMode Ours;
  TPeerMode Theirs;
  bool Decrypt;
};

// cmCTS is ours alone: it costs what CBC costs, so their CBC stands beside it.
const TModeCase ModeCases[] = {
    {"ECB-enc", cmECB, TPeerMode::ECB, false}, {"ECB-dec", cmECB, TPeerMode::ECB, true},
    {"CBC-enc", cmCBC, TPeerMode::CBC, false}, {"CBC-dec", cmCBC, TPeerMode::CBC, true},
    {"CTS-enc", cmCTS, TPeerMode::CBC, false}, {"CFB8-enc", cmCFB, TPeerMode::CFB8, false},
};

void RunCoder(benchmark::State& S, const TCoder& Code) {
  std::vector<uint8_t> Data = Pattern(ChunkBytes, 1);
  for (auto _ : S) {
    Code(Data.data(), Data.size());
    benchmark::DoNotOptimize(Data.data());
    benchmark::ClobberMemory();
  }
  S.SetBytesProcessed(static_cast<int64_t>(S.iterations() * Data.size()));
}

void RunFeeder(benchmark::State& S, const TFeeder& Feed) {
  std::vector<uint8_t> Data = Pattern(ChunkBytes, 2);
  for (auto _ : S) {
    Feed(Data.data(), Data.size());
    benchmark::ClobberMemory();
  }
  S.SetBytesProcessed(static_cast<int64_t>(S.iterations() * Data.size()));
}

TCoder OurCoder(TCipherClass C, const std::vector<uint8_t>& Key, TCipherMode Mode, bool Decrypt) {
  std::shared_ptr<TCipher> Cipher = Keyed(C, Key, Mode);
  if (Decrypt) return [Cipher](uint8_t* D, size_t N) { Cipher->DecipherBuffer(D, D, static_cast<int32_t>(N)); };
  return [Cipher](uint8_t* D, size_t N) { Cipher->EncipherBuffer(D, D, static_cast<int32_t>(N)); };
}

// Whether their ECB encryption of a few blocks equals ours under the same key.
bool SameCipher(TCipherClass C, const TCipherPeer& P, const std::vector<uint8_t>& Key) {
  auto Ours = Keyed(C, Key, cmECB);
  if (Ours->BlockSize() != P.BlockSize) return false;
  std::vector<uint8_t> A = Pattern(4 * P.BlockSize, 3), B = A;
  Ours->EncipherBuffer(A.data(), A.data(), static_cast<int32_t>(A.size()));
  P.Coder(TPeerMode::ECB, false, Key.data())(B.data(), B.size());
  return A == B;
}

std::vector<uint8_t> OurDigest(THashClass C, const uint8_t* Data, size_t Size) {
  std::unique_ptr<THash> H(THash::Create(C));
  H->StartDigest();
  H->Feed(Data, static_cast<int32_t>(Size));
  H->FinishDigest();
  return {H->DigestBytes(), H->DigestBytes() + H->DigestSize()};
}

// ---------------------------------------------------------------- registration

// The benchmarks of one row (ours and the peers' for the same work, named
// alike but for the library) are registered one after the other, ours first
// or, with VX_BENCH_THEIRS_FIRST set, last. scripts/bench.sh runs every row
// once per pass and alternates the order, so that each pass gives pairs
// measured side by side and neither side always runs first.
struct TEntry {
  std::string Name;
  std::function<void(benchmark::State&)> Run;
};
std::vector<TEntry> Row;

std::string RowOf(const std::string& Name) { return Name.substr(0, Name.rfind('/')); }

void RegisterRow() {
  if (std::getenv("VX_BENCH_THEIRS_FIRST")) std::rotate(Row.begin(), Row.begin() + 1, Row.end());
  for (const TEntry& E : Row) benchmark::RegisterBenchmark(E.Name.c_str(), E.Run)->Unit(benchmark::kMicrosecond);
  Row.clear();
}

template <class Fn>
void Add(const std::string& Name, Fn&& F, const std::string& Label = {}) {
  if (!Row.empty() && RowOf(Row.front().Name) != RowOf(Name)) RegisterRow();
  Row.push_back({Name, [F, Label](benchmark::State& S) {
                   if (!Label.empty()) S.SetLabel(Label);
                   F(S);
                 }});
}

void RegisterCiphers() {
  for (const TCipherListEntry& E : CipherClassList()) {
    const TCipherClass C = E.Class;
    const std::string Class(C->ClassName), Name = ShortName(Class);
    std::vector<TCipherPeer> Peers = CipherPeers(Class);
    std::vector<uint8_t> Key = Pattern(Peers.empty() ? ClassMaxKeySize(C) : Peers[0].KeySize, 7);
    std::vector<std::string> Differs;
    for (const TCipherPeer& P : Peers)
      Differs.push_back(SameCipher(C, P, Key) ? std::string()
                        : !P.Note.empty()     ? P.Note
                                              : "definitions differ: the same amount of work");

    for (const TModeCase& M : ModeCases) {
      const std::string Base = "cipher/" + Name + "/" + M.Name + "/";
      Add(Base + "ours", [=](benchmark::State& S) { RunCoder(S, OurCoder(C, Key, M.Ours, M.Decrypt)); });
      for (size_t I = 0; I < Peers.size(); ++I) {
        const TCipherPeer& P = Peers[I];
        if (!P.Coder(M.Theirs, M.Decrypt, Key.data())) continue;
        std::string Label = Differs[I];
        if (M.Ours == cmCTS) Label = "their CBC: the same work" + (Label.empty() ? "" : "; " + Label);
        Add(
            Base + P.Library, [=](benchmark::State& S) { RunCoder(S, P.Coder(M.Theirs, M.Decrypt, Key.data())); },
            Label);
      }
    }

    const std::string KeyBase = "keysetup/" + Name + "/";
    Add(KeyBase + "ours", [=](benchmark::State& S) {
      std::unique_ptr<TCipher> Cipher(TCipher::Create(C));
      for (auto _ : S) {
        Cipher->Init(Key.data(), static_cast<int32_t>(Key.size()), nullptr);
        benchmark::ClobberMemory();
      }
      S.SetItemsProcessed(S.iterations());
    });
    for (size_t I = 0; I < Peers.size(); ++I) {
      const TCipherPeer& P = Peers[I];
      Add(
          KeyBase + P.Library,
          [=](benchmark::State& S) {
            auto Setup = P.KeySetup(Key.data());
            for (auto _ : S) {
              Setup();
              benchmark::ClobberMemory();
            }
            S.SetItemsProcessed(S.iterations());
          },
          "theirs plus one block, as ours makes its vector" + (Differs[I].empty() ? "" : "; " + Differs[I]));
    }
  }
}

void RegisterHashes() {
  const std::vector<uint8_t> Probe = Pattern(1000, 5);
  for (const THashListEntry& E : HashClassList()) {
    const THashClass C = E.Class;
    const std::string Class(C->ClassName), Name = ShortName(Class);
    const std::string Base = "hash/" + Name + "/";
    Add(Base + "ours", [=](benchmark::State& S) {
      std::unique_ptr<THash> H(THash::Create(C));
      H->StartDigest();
      RunFeeder(S, [&](const uint8_t* D, size_t N) { H->Feed(D, static_cast<int32_t>(N)); });
    });
    const std::vector<uint8_t> Ours = OurDigest(C, Probe.data(), Probe.size());
    for (const THashPeer& P : HashPeers(Class)) {
      const bool Same = P.Digest(Probe.data(), Probe.size()) == Ours;
      Add(
          Base + P.Library, [=](benchmark::State& S) { RunFeeder(S, P.Feeder()); },
          Same ? "" : "digests differ: the same amount of work");
    }
  }
}

void RegisterTextFormats() {
  const int32_t Id = TStringFormat_MIME64.FormatId();
  const std::vector<uint8_t> Data = Pattern(ChunkBytes, 9);
  const std::string Text = BytesToText(Data.data(), static_cast<int32_t>(Data.size()), Id);
  auto Counted = [N = Data.size()](benchmark::State& S) {
    S.SetBytesProcessed(static_cast<int64_t>(S.iterations() * N));
  };
  Add("text/MIME64/render/ours", [=](benchmark::State& S) {
    for (auto _ : S) benchmark::DoNotOptimize(BytesToText(Data.data(), static_cast<int32_t>(Data.size()), Id));
    Counted(S);
  });
  // OpenSSL writes and reads the same text (no line breaks); parsing there
  // skips no separators.
  Add("text/MIME64/render/OpenSSL", [=](benchmark::State& S) {
    std::vector<unsigned char> Out(Text.size() + 1);
    for (auto _ : S) {
      EVP_EncodeBlock(Out.data(), Data.data(), static_cast<int>(Data.size()));
      benchmark::ClobberMemory();
    }
    Counted(S);
  });
  Add("text/MIME64/parse/ours", [=](benchmark::State& S) {
    for (auto _ : S) benchmark::DoNotOptimize(TextToBytes(Text.data(), static_cast<int32_t>(Text.size()), Id));
    Counted(S);
  });
  Add("text/MIME64/parse/OpenSSL", [=](benchmark::State& S) {
    std::vector<unsigned char> Out(Text.size());
    for (auto _ : S) {
      EVP_DecodeBlock(Out.data(), reinterpret_cast<const unsigned char*>(Text.data()), static_cast<int>(Text.size()));
      benchmark::ClobberMemory();
    }
    Counted(S);
  });
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();  // as the programs start: a file run beyond the limit fails with its reason
  if (argc >= 2 && std::strcmp(argv[1], FileRunChildFlag) == 0) return FileRunChild(argc - 2, argv + 2);
  LoadOpenSSLProviders();
  RegisterCiphers();
  RegisterHashes();
  RegisterTextFormats();
  RegisterRow();
  RegisterFileRuns();
  RegisterTextRuns();
  benchmark::AddCustomContext("vx_build", VX_BUILD);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveFileRunData();
  return 0;
}
