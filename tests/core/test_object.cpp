#include <gtest/gtest.h>

#include "platform/core/Object.h"

namespace {
struct TBase : TObject {
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
};
struct TDerived : TBase {
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
};
struct TOther : TObject {
  static const TClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
};
const TClassInfo TBase::ClassInfo{"TBase", &TObject::ClassInfo};
const TClassInfo TDerived::ClassInfo{"TDerived", &TBase::ClassInfo};
const TClassInfo TOther::ClassInfo{"TOther", &TObject::ClassInfo};

// Out of line, so that the compiler does not flag the later liveness
// questions about the freed address (they compare it, never follow it).
[[gnu::noinline]] void Destroy(TObject* P) { delete P; }
}  // namespace

TEST(Liveness, AnswersByClassAndLife) {
  EXPECT_FALSE(IsLiveObject(TObjRef<TObject>(), &TObject::ClassInfo));
  auto* D = new TDerived;
  TObjRef<TObject> Ref(D);
  EXPECT_TRUE(IsLiveObject(Ref, &TBase::ClassInfo));
  EXPECT_TRUE(IsLiveObject(Ref, &TDerived::ClassInfo));
  EXPECT_FALSE(IsLiveObject(Ref, &TOther::ClassInfo));
  Destroy(D);
  EXPECT_FALSE(IsLiveObject(Ref, &TObject::ClassInfo));
}

TEST(Liveness, ReusedAddressIsNotTheOldObject) {
  // A new object may land on the freed address; the old reference stays dead.
  auto* A = new TDerived;
  TObjRef<TObject> Old(A);
  Destroy(A);
  for (int I = 0; I < 100; ++I) {
    auto* B = new TDerived;
    if (static_cast<TObject*>(B) == Old.Raw()) {
      EXPECT_FALSE(IsLiveObject(Old, &TObject::ClassInfo));
      EXPECT_TRUE(IsLiveAddress(B, &TObject::ClassInfo));
      delete B;
      return;
    }
    delete B;
  }
  EXPECT_FALSE(IsLiveObject(Old, &TObject::ClassInfo));
}
