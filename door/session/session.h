// The session inside the kit, for the kit and the tests: its concepts' headers
// (the program's own calls are in caller.h), and the screen's ports onto it.
#pragma once

#include "door/screen/io.h"
#include "door/session/caller.h"
#include "door/session/caller_output.h"
#include "door/session/connection.h"
#include "door/session/endings.h"
#include "door/session/limits.h"
#include "door/session/wait.h"

// The screen's ports onto the session: the caller's output (its endings taken),
// the process's terminal, the run's mode, the limits and the key reader.
OutputPorts SessionOutputPorts();
