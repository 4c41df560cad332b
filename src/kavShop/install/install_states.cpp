#include "install_states.h"

namespace {

using S = InstallState;
using E = InstallEvent;
using A = InstallAction;

struct Row {
  S state;
  E event;
  InstallStep step;
};

// Every state meets every event once. Steps that cannot come in a state
// (a stale command) leave it as it is. A Cancel acts at once where nothing
// runs below it or what runs can be stopped and joined (a transfer); an
// unpack runs on below the page's events, so there it is recorded and the
// unpack stops at its next entry. A Cancel in Finishing still takes the set
// back: the finish command has not run, so nothing says complete yet. A
// closed page stops the run as a Cancel does, except in Finishing, where
// every archive is in and the last steps need no page.
constexpr Row kRows[] = {
    {S::Idle, E::Begin, {S::Armed, A::Arm}},
    {S::Idle, E::QueueStarted, {S::Idle, A::None}},
    {S::Idle, E::ArchiveDone, {S::Idle, A::None}},
    {S::Idle, E::Unpacked, {S::Idle, A::None}},
    {S::Idle, E::QueueDone, {S::Idle, A::None}},
    {S::Idle, E::Retry, {S::Idle, A::None}},
    {S::Idle, E::FinishStep, {S::Idle, A::None}},
    {S::Idle, E::Failure, {S::Idle, A::None}},
    {S::Idle, E::Cancel, {S::Idle, A::None}},
    {S::Idle, E::PageClosed, {S::Idle, A::None}},

    {S::Armed, E::Begin, {S::Armed, A::Refuse}},
    {S::Armed, E::QueueStarted, {S::Downloading, A::Download}},
    {S::Armed, E::ArchiveDone, {S::Armed, A::None}},
    {S::Armed, E::Unpacked, {S::Armed, A::None}},
    {S::Armed, E::QueueDone, {S::Finishing, A::PostFinish}},
    {S::Armed, E::Retry, {S::Armed, A::None}},
    {S::Armed, E::FinishStep, {S::Armed, A::None}},
    {S::Armed, E::Failure, {S::Idle, A::EndFailed}},
    {S::Armed, E::Cancel, {S::Idle, A::EndCancelled}},
    {S::Armed, E::PageClosed, {S::Idle, A::EndCancelled}},

    {S::Downloading, E::Begin, {S::Downloading, A::Refuse}},
    {S::Downloading, E::QueueStarted, {S::Downloading, A::None}},
    {S::Downloading, E::ArchiveDone, {S::Unpacking, A::Unpack}},
    {S::Downloading, E::Unpacked, {S::Downloading, A::None}},
    {S::Downloading, E::QueueDone, {S::Downloading, A::None}},
    {S::Downloading, E::Retry, {S::Downloading, A::Download}},
    {S::Downloading, E::FinishStep, {S::Downloading, A::None}},
    {S::Downloading, E::Failure, {S::Idle, A::EndFailed}},
    {S::Downloading, E::Cancel, {S::Idle, A::EndCancelled}},
    {S::Downloading, E::PageClosed, {S::Idle, A::EndCancelled}},

    {S::Unpacking, E::Begin, {S::Unpacking, A::Refuse}},
    {S::Unpacking, E::QueueStarted, {S::Unpacking, A::None}},
    {S::Unpacking, E::ArchiveDone, {S::Unpacking, A::None}},
    {S::Unpacking, E::Unpacked, {S::Downloading, A::Download}},
    {S::Unpacking, E::QueueDone, {S::Finishing, A::PostFinish}},
    {S::Unpacking, E::Retry, {S::Downloading, A::Download}},
    {S::Unpacking, E::FinishStep, {S::Unpacking, A::None}},
    {S::Unpacking, E::Failure, {S::Idle, A::EndFailed}},
    {S::Unpacking, E::Cancel, {S::Cancelling, A::RecordCancel}},
    {S::Unpacking, E::PageClosed, {S::Cancelling, A::RecordCancel}},

    {S::Finishing, E::Begin, {S::Finishing, A::Refuse}},
    {S::Finishing, E::QueueStarted, {S::Finishing, A::None}},
    {S::Finishing, E::ArchiveDone, {S::Finishing, A::None}},
    {S::Finishing, E::Unpacked, {S::Finishing, A::None}},
    {S::Finishing, E::QueueDone, {S::Finishing, A::None}},
    {S::Finishing, E::Retry, {S::Finishing, A::None}},
    {S::Finishing, E::FinishStep, {S::Idle, A::Finish}},
    {S::Finishing, E::Failure, {S::Idle, A::EndFailed}},
    {S::Finishing, E::Cancel, {S::Idle, A::EndCancelled}},
    {S::Finishing, E::PageClosed, {S::Finishing, A::None}},

    {S::Cancelling, E::Begin, {S::Cancelling, A::Refuse}},
    {S::Cancelling, E::QueueStarted, {S::Idle, A::EndCancelled}},
    {S::Cancelling, E::ArchiveDone, {S::Idle, A::EndCancelled}},
    {S::Cancelling, E::Unpacked, {S::Idle, A::EndCancelled}},
    {S::Cancelling, E::QueueDone, {S::Idle, A::EndCancelled}},
    {S::Cancelling, E::Retry, {S::Idle, A::EndCancelled}},
    {S::Cancelling, E::FinishStep, {S::Idle, A::EndCancelled}},
    {S::Cancelling, E::Failure, {S::Idle, A::EndCancelled}},
    {S::Cancelling, E::Cancel, {S::Cancelling, A::None}},
    {S::Cancelling, E::PageClosed, {S::Cancelling, A::None}},
};

static_assert(sizeof(kRows) / sizeof(kRows[0]) == kInstallStateCount * kInstallEventCount,
              "one row per state and event");

}  // namespace

InstallStep installStep(InstallState state, InstallEvent event) {
  for (const Row &row : kRows)
    if (row.state == state && row.event == event) return row.step;
  return {state, A::None};
}

const char *installStateName(InstallState state) {
  static const char *const names[] = {"idle",      "armed",     "downloading",
                                      "unpacking", "finishing", "cancelling"};
  return names[static_cast<size_t>(state)];
}

const char *installEventName(InstallEvent event) {
  static const char *const names[] = {"begin",     "queue started", "archive done", "unpacked",
                                      "queue done", "retry",        "finish step",  "failure",
                                      "cancel",    "page closed"};
  return names[static_cast<size_t>(event)];
}
