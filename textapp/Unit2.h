// The key-entry dialog of an encryption or decryption with special keys.
#pragma once

#include "appcommon/KeySettings.h"

namespace Ostrel {

class TForm2 : public KeySettings::TKeyEntryForm {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TForm2(TComponent* AOwner);
};

}  // namespace Ostrel
