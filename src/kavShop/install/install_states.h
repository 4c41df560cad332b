// The course of one install or update as a table: in which state each step,
// the user's Cancel, a failure or the page's closing leave it, and what the
// install does on the way. Steps end at boundaries (a posted command, the
// end of a transfer, an entry of an archive), and that is where a Cancel
// recorded meanwhile takes effect.
#pragma once

#include <cstddef>

enum class InstallState {
  Idle,
  Armed,        // the queue-start command is on its way
  Downloading,  // archive n of N is on the wire
  Unpacking,    // archive n of N is being unpacked
  Finishing,    // the last archive is in; the finish command is on its way
  Cancelling,   // stopped; the next boundary takes back what the run placed
};

enum class InstallEvent {
  Begin,          // the install button, with a chosen folder
  QueueStarted,   // the queue-start command
  ArchiveDone,    // the archive-done command, after a transfer's end
  Unpacked,       // an archive is installed and another follows
  QueueDone,      // no archive left to fetch
  Retry,          // the same archive is fetched again
  FinishStep,     // the finish command
  Failure,        // a step failed for good
  Cancel,         // "Cancel Operation"
  PageClosed,     // the page has gone
};

enum class InstallAction {
  None,
  Refuse,          // one runs already
  Arm,             // a run begins: the page shows Cancel
  Download,        // start the transfer of the current archive
  Unpack,          // unpack the archive that arrived
  PostFinish,      // post the finish command
  Finish,          // write the last steps, register, say it is complete
  EndFailed,       // take back what the run placed, say why, end
  RecordCancel,    // an unpack runs below: it stops at its next entry
  EndCancelled,    // stop any transfer, take back what the run placed, say
                   // it was cancelled, end
};

struct InstallStep {
  InstallState next;
  InstallAction action;
};

constexpr size_t kInstallStateCount = 6;
constexpr size_t kInstallEventCount = 10;

// The row for this state and event.
InstallStep installStep(InstallState state, InstallEvent event);

const char *installStateName(InstallState state);
const char *installEventName(InstallEvent event);
