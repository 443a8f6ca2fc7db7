/*
 * General-keys dialog class whose layout is loaded from stored form data.
 */
#include "Unit3.h"

extern const char* const OstrelForm3Data;

namespace Ostrel {

// Class info naming TForm3 with TGeneralKeysForm as its parent.
const TComponentClassInfo TForm3::ClassInfo{{{"TForm3", &KeySettings::TGeneralKeysForm::ClassInfo}, nullptr}, nullptr};

TForm3::TForm3(TComponent* AOwner) : TGeneralKeysForm(AOwner) { LoadForm(OstrelForm3Data); }

}  // namespace Ostrel
