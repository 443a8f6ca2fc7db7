// The general-keys dialog.
#pragma once

#include "appcommon/KeySettings.h"

namespace Brenvik {

// TForm1::NewGeneralKeysForm creates it with the main window as owner; its constructor loads its
// layout from Unit3Form.
class TForm3 : public KeySettings::TGeneralKeysForm {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TForm3(TComponent* AOwner);
};

}  // namespace Brenvik
