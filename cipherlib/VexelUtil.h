// The library's utility unit in one header, for callers that want all of it:
// the shared helpers, the text formats, the protection base with its
// pipeline, and the library's start and end. A caller that needs one of them
// includes that one's header.
#pragma once

#include "cipherlib/Library.h"
#include "cipherlib/Protection.h"
#include "cipherlib/TextFormats.h"
#include "cipherlib/UtilHelpers.h"
