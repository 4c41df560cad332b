// The install's course as a table, walked without a window: every state
// meets a Cancel, a failure and the page's closing, and the steps of a whole
// run lead from Idle back to Idle. The expected rows are this test's own.
#include "install_states.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using S = InstallState;
using E = InstallEvent;
using A = InstallAction;

const S kStates[] = {S::Idle,      S::Armed,     S::Downloading,
                     S::Unpacking, S::Finishing, S::Cancelling};

struct Expected {
  S state;
  E event;
  S next;
  A action;
};

// What a Cancel, a failure and a closed page do in each state.
const Expected kInterruptions[] = {
    {S::Idle, E::Cancel, S::Idle, A::None},
    {S::Idle, E::Failure, S::Idle, A::None},
    {S::Idle, E::PageClosed, S::Idle, A::None},
    // Nothing runs yet but a posted command: the run ends at once.
    {S::Armed, E::Cancel, S::Idle, A::EndCancelled},
    {S::Armed, E::Failure, S::Idle, A::EndFailed},
    {S::Armed, E::PageClosed, S::Idle, A::EndCancelled},
    // A transfer is stopped and joined where it is.
    {S::Downloading, E::Cancel, S::Idle, A::EndCancelled},
    {S::Downloading, E::Failure, S::Idle, A::EndFailed},
    {S::Downloading, E::PageClosed, S::Idle, A::EndCancelled},
    // An unpack hears it at its next entry.
    {S::Unpacking, E::Cancel, S::Cancelling, A::RecordCancel},
    {S::Unpacking, E::Failure, S::Idle, A::EndFailed},
    {S::Unpacking, E::PageClosed, S::Cancelling, A::RecordCancel},
    // Before the finish command, a Cancel still takes the set back; a
    // closed page lets the whole set finish.
    {S::Finishing, E::Cancel, S::Idle, A::EndCancelled},
    {S::Finishing, E::Failure, S::Idle, A::EndFailed},
    {S::Finishing, E::PageClosed, S::Finishing, A::None},
    {S::Cancelling, E::Cancel, S::Cancelling, A::None},
    {S::Cancelling, E::Failure, S::Idle, A::EndCancelled},
    {S::Cancelling, E::PageClosed, S::Cancelling, A::None},
};

TEST(InstallStatesTest, EveryStateMeetsCancelFailureAndAClosedPage) {
  std::set<std::pair<S, E>> seen;
  for (const Expected &row : kInterruptions) {
    SCOPED_TRACE(std::string(installStateName(row.state)) + " x " + installEventName(row.event));
    const InstallStep step = installStep(row.state, row.event);
    EXPECT_EQ(step.next, row.next) << installStateName(step.next);
    EXPECT_EQ(step.action, row.action);
    seen.insert({row.state, row.event});
  }
  for (S state : kStates)
    for (E event : {E::Cancel, E::Failure, E::PageClosed})
      EXPECT_EQ(seen.count({state, event}), 1u) << installStateName(state);
}

// In Cancelling every boundary (a command, the end of an unpack) ends the
// run as cancelled, and no second run begins meanwhile.
TEST(InstallStatesTest, InCancellingEachBoundaryEndsTheRun) {
  for (E event : {E::QueueStarted, E::ArchiveDone, E::Unpacked, E::QueueDone, E::Retry,
                  E::FinishStep}) {
    SCOPED_TRACE(installEventName(event));
    const InstallStep step = installStep(S::Cancelling, event);
    EXPECT_EQ(step.next, S::Idle);
    EXPECT_EQ(step.action, A::EndCancelled);
  }
  EXPECT_EQ(installStep(S::Cancelling, E::Begin).action, A::Refuse);
}

// Three archives, the second unpacked twice: the run's own steps lead
// through every working state and back to Idle, and a second Begin is
// refused all the way.
TEST(InstallStatesTest, AWholeRunOfThreeArchivesWithARetry) {
  const std::pair<E, std::pair<S, A>> run[] = {
      {E::Begin, {S::Armed, A::Arm}},
      {E::QueueStarted, {S::Downloading, A::Download}},
      {E::ArchiveDone, {S::Unpacking, A::Unpack}},
      {E::Unpacked, {S::Downloading, A::Download}},
      {E::ArchiveDone, {S::Unpacking, A::Unpack}},
      {E::Retry, {S::Downloading, A::Download}},
      {E::ArchiveDone, {S::Unpacking, A::Unpack}},
      {E::Unpacked, {S::Downloading, A::Download}},
      {E::ArchiveDone, {S::Unpacking, A::Unpack}},
      {E::QueueDone, {S::Finishing, A::PostFinish}},
      {E::FinishStep, {S::Idle, A::Finish}},
  };
  S state = S::Idle;
  for (const auto &[event, expected] : run) {
    SCOPED_TRACE(std::string(installStateName(state)) + " x " + installEventName(event));
    if (state != S::Idle) {
      EXPECT_EQ(installStep(state, E::Begin).action, A::Refuse);
    }
    const InstallStep step = installStep(state, event);
    EXPECT_EQ(step.next, expected.first);
    EXPECT_EQ(step.action, expected.second);
    state = step.next;
  }
  EXPECT_EQ(state, S::Idle);
}

// A command that arrives in a state it does not belong to (left over from
// an ended run) changes nothing.
TEST(InstallStatesTest, AStaleCommandChangesNothing) {
  for (S state : {S::Idle, S::Downloading, S::Finishing}) {
    SCOPED_TRACE(installStateName(state));
    EXPECT_EQ(installStep(state, E::QueueStarted).next, state);
    EXPECT_EQ(installStep(state, E::QueueStarted).action, A::None);
  }
  EXPECT_EQ(installStep(S::Idle, E::ArchiveDone).action, A::None);
  EXPECT_EQ(installStep(S::Idle, E::FinishStep).action, A::None);
  EXPECT_EQ(installStep(S::Unpacking, E::ArchiveDone).action, A::None);
}

}  // namespace
