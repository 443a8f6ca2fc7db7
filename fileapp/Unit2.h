// The key-entry dialog of a run.
#pragma once

#include "appcommon/KeySettings.h"

namespace Brenvik {

class TForm2 : public KeySettings::TKeyEntryForm {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TForm2(TComponent* AOwner);
};

}  // namespace Brenvik
