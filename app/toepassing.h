#pragma once

// The application role once the context is built and single instance is settled.
//
// This is where the shell's event loop and the set-up hook take over. Until they exist it opens
// the log, installs the logger and the panic hook, logs the start line, hands second starts to
// `tweede_exemplaar` and waits until the process is asked to stop (SIGTERM, SIGINT or SIGHUP).

#include "app/exemplaar.h"
#include "app/proces.h"
#include "config/context.h"

namespace torvel {

// `exemplaar` is null when single instance could not be set up. Returns the exit status.
int draai_toepassing(Context context, OpstartOpties opties, Exemplaar* exemplaar);

// A later start of the program handed its arguments and working folder to this one. Called on the
// single-instance thread.
void tweede_exemplaar(const TweedeStart& start);

}  // namespace torvel
