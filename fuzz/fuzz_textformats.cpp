// Feeds arbitrary text to every text format (and to identifiers nobody
// registered); whatever parses is rendered and parsed again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cipherlib/TextFormats.h"

namespace {
const int32_t Ids[] = {1, 16, 1016, 4196, 21845, 22616, -1, 0, 7, 2};

void Check(bool Ok) {
  if (!Ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  const auto* Text = reinterpret_cast<const char*>(Data);
  const auto Len = static_cast<int32_t>(Size);
  for (int32_t Id : Ids) {
    std::string Bytes;
    try {
      Bytes = TextToBytes(Text, Len, Id);
    } catch (const EStringFormat&) {
      continue;
    }
    // A parse never yields more bytes than the text has characters.
    Check(Bytes.size() <= Size);
    if (Bytes.empty()) continue;
    std::string Again = BytesToText(Bytes.data(), static_cast<int32_t>(Bytes.size()), Id);
    Check(TextToBytes(Again.data(), static_cast<int32_t>(Again.size()), Id) == Bytes);
  }
  return 0;
}
