/*
 * These tests check plat::Command. Each execute hands the execution function a CommandExecution
 * handle. Calling finish on it emits `next` with the value and then `completed`, and ends the
 * execution. While an execution is active, further starts are refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <QObject>

#include "platform/core/Command.h"

namespace {

// A command whose executions wait for the test to finish them.
struct HeldCommand {
    // Declared before `command`, so the vector exists when the execution function runs and
    // outlives the command on destruction.
    std::vector<plat::CommandExecution> executions;
    plat::Command command{[this](const plat::CommandExecution& e) { executions.push_back(e); }};
    std::vector<int> values;
    int completions = 0;
    // The connections use `subscriber` as their receiver, so they end when it is destroyed.
    QObject subscriber;

    HeldCommand()
    {
        QObject::connect(&command, &plat::Command::next, &subscriber, [this](int v) { values.push_back(v); });
        QObject::connect(&command, &plat::Command::completed, &subscriber, [this] { ++completions; });
    }
};

TEST(Command, RunsOneExecutionAtATimeAndDropsAStartWhileOneRuns)
{
    HeldCommand held;
    EXPECT_TRUE(held.command.execute());
    EXPECT_TRUE(held.command.isExecuting());
    EXPECT_FALSE(held.command.execute()) << "a start during an execution is dropped";
    ASSERT_EQ(held.executions.size(), 1u);

    held.executions[0].finish(2);
    EXPECT_FALSE(held.command.isExecuting());
    EXPECT_EQ(held.values, std::vector<int>{2});
    EXPECT_EQ(held.completions, 1);

    // A second finish on an ended handle emits nothing and leaves the command free for the next
    // start.
    held.executions[0].finish(0);
    EXPECT_EQ(held.values, std::vector<int>{2}) << "an ended execution sends nothing more";
    EXPECT_TRUE(held.command.execute());
    EXPECT_EQ(held.executions.size(), 2u);
}

TEST(Command, AnExecutionMayFinishBeforeExecuteReturnsAndTheSubscriberMayStartTheNext)
{
    int runs = 0;
    plat::Command command([&](const plat::CommandExecution& e) {
        ++runs;
        e.finish(0);
    });
    QObject subscriber;
    int restarts = 0;
    QObject::connect(&command, &plat::Command::next, &subscriber, [&](int) {
        // Only the first value restarts; otherwise every synchronous finish would start yet
        // another run, and `runs` would never settle at 2.
        if (restarts++ == 0) {
            EXPECT_TRUE(command.execute()) << "the command is idle when its value arrives";
        }
    });
    EXPECT_TRUE(command.execute());
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(command.isExecuting());
}

TEST(Command, ASubscriberThatIsGoneIsNotCalledAndAnExecutionOutlivingItsCommandDoesNothing)
{
    std::optional<plat::CommandExecution> kept;
    auto* command = new plat::Command([&](const plat::CommandExecution& e) { kept = e; });
    int calls = 0;
    {
        QObject subscriber;
        // The subscriber is destroyed before finish, so its connection is gone and `calls` stays
        // 0.
        QObject::connect(command, &plat::Command::next, &subscriber, [&](int) { ++calls; });
        command->execute();
    }
    kept->finish(0);
    EXPECT_EQ(calls, 0);

    command->execute();
    // Deleting the command makes the kept handle inactive, and finishing it afterwards is a no-op.
    delete command;
    EXPECT_FALSE(kept->isActive());
    kept->finish(0); // must not touch the deleted command
}

} // namespace
