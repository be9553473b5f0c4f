#pragma once

namespace tarvelo {

/// Makes SIGINT and SIGTERM ask the run to stop instead of ending the process at once, so that
/// the conversion under way stops at its next step, its temporary files are removed and the
/// files already completed stay. A second signal ends the process as the signal normally does.
void catchStopSignals();

/// True once SIGINT or SIGTERM arrived.
bool stopRequested();

/// The exit status for the signal that asked to stop (128 + its number, as shells report a
/// process ended by it), or 0 when none did.
int stopExitStatus();

} // namespace tarvelo
