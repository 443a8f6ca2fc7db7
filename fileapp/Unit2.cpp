#include "fileapp/Unit2.h"

namespace Brenvik {

extern const char* const Unit2Form;  // the form data, built in

const TComponentClassInfo TForm2::ClassInfo{{{"TForm2", &KeySettings::TKeyEntryForm::ClassInfo}, nullptr}, nullptr};

TForm2::TForm2(TComponent* AOwner) : TKeyEntryForm(AOwner) { LoadForm(Unit2Form); }

}  // namespace Brenvik
