/*
 * Key-entry dialog class whose layout is loaded from stored form data.
 */
#include "Unit2.h"

extern const char* const OstrelForm2Data;

namespace Ostrel {

// Class info naming TForm2 with TKeyEntryForm as its parent.
const TComponentClassInfo TForm2::ClassInfo{{{"TForm2", &KeySettings::TKeyEntryForm::ClassInfo}, nullptr}, nullptr};

TForm2::TForm2(TComponent* AOwner) : TKeyEntryForm(AOwner) { LoadForm(OstrelForm2Data); }

}  // namespace Ostrel
