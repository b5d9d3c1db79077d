#pragma once

// The application role once the context is built and single instance is settled.
//
// Builds the Linux shell, queues the set-up hook as the loop's first work and runs the event loop
// on the calling (main) thread until the program quits. SIGTERM, SIGINT and SIGHUP end the loop.

#include "app/exemplaar.h"
#include "app/proces.h"
#include "config/context.h"

namespace torvel {

// `exemplaar` is null when single instance could not be set up. Returns the exit status.
int draai_toepassing(Context context, OpstartOpties opties, Exemplaar* exemplaar, const Argumenten& argumenten);

// A later start of the program handed its arguments and working folder to this one. Called on the
// single-instance thread.
void tweede_exemplaar(const TweedeStart& start);

}  // namespace torvel
