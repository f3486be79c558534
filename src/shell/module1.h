#pragma once
// Module1: the program-wide state every window, thread and timer reads and writes by name.
// One header per group; each variable is `inline` so there is exactly one of it.
//
// File references are absolute paths; an empty text means "none".
#include "shell/module1_prefs.h"
#include "shell/module1_pupil.h"
#include "shell/module1_testlist.h"
#include "shell/module1_drill.h"
#include "shell/module1_flags.h"
