#pragma once

// The desktop sessions the window tests start: what they share, and GNOME's
// and KDE's own parts.
#include "desktopsession.h"
#include "gnomesession.h"
#include "kdesession.h"
