// Tests over every form of a processor-specific routine family: one test
// instance per form, named after it; a form this processor cannot run is
// skipped with its name.
//
//   class ShaForms : public TCpuFormTest<TSha1Blocks> {};
//   TEST_P(ShaForms, ...) { Routines()(...); }
//   INSTANTIATE_CPU_FORMS(ShaForms, Sha1BlockForms);
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "cipherlib/CpuForms.h"
#include "cipherlib/Library.h"
#include "cipherlib/UtilHelpers.h"

template <class TRoutines>
class TCpuFormTest : public ::testing::TestWithParam<TCpuForm<TRoutines>> {
protected:
  void SetUp() override {
    LibraryStart();  // the availability tests read the processor class
    if (!this->GetParam().Available()) GTEST_SKIP() << "this processor cannot run " << this->GetParam().Name;
  }
  const TRoutines& Routines() const { return this->GetParam().Routines; }
};

template <class TRoutines>
void PrintTo(const TCpuForm<TRoutines>& Form, std::ostream* Out) {
  *Out << Form.Name;
}

// Test names from the form names: "bit-field extraction" becomes
// bit_field_extraction.
struct TCpuFormName {
  template <class TRoutines>
  std::string operator()(const ::testing::TestParamInfo<TCpuForm<TRoutines>>& Info) const {
    std::string Name = Info.param.Name;
    for (char& C : Name)
      if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
    return Name;
  }
};

#define INSTANTIATE_CPU_FORMS(Suite, Family)                                                                    \
  INSTANTIATE_TEST_SUITE_P(Forms, Suite, ::testing::ValuesIn((Family).Forms().begin(), (Family).Forms().end()), \
                           TCpuFormName())
