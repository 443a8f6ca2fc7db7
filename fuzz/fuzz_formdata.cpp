// Feeds arbitrary text to the form-data reader under the sample root, with
// the sample items (a property of every kind) and the two managers.
// A failed read must leave the root without components; a successful one
// must write form data that reads back and writes out the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/FormData.h"
#include "cipherlib/HCMngr.h"
#include "tests/support/SampleForm.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace SampleForm;
  if (Size > 1 << 14) return 0;
  Check(Registered);
  Log.clear();
  LibraryStart();
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  TRoot First;
  try {
    ReadFormData(First, Text);
  } catch (const EFormDataError& E) {
    Check(First.ComponentCount() == 0);
    Check(E.Message.rfind("line ", 0) == 0 && E.Line >= 1);
    return 0;
  }
  const std::string Written = WriteFormData(First);
  TRoot Second;
  ReadFormData(Second, Written);  // an error here is a finding
  Check(Second.ComponentCount() == First.ComponentCount());
  Check(WriteFormData(Second) == Written);
  return 0;
}
