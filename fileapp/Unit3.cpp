#include "fileapp/Unit3.h"

namespace Brenvik {

extern const char* const Unit3Form;  // the form data, built in

const TComponentClassInfo TForm3::ClassInfo{{{"TForm3", &KeySettings::TGeneralKeysForm::ClassInfo}, nullptr}, nullptr};

TForm3::TForm3(TComponent* AOwner) : TGeneralKeysForm(AOwner) { LoadForm(Unit3Form); }

}  // namespace Brenvik
