/*
 * Gives each execution a fresh id from a counter that is never reset, so a CommandExecution copy
 * can only end the execution it was made for.
 */
#include "platform/core/Command.h"

namespace plat {

void CommandExecution::finish(int value) const
{
    if (command_)
        command_->finishExecution(id_, value);
}

bool CommandExecution::isActive() const
{
    return command_ && command_->running_ == id_;
}

Command::Command(Work work, QObject* parent)
    : QObject(parent)
    , work_(std::move(work))
{
}

bool Command::execute()
{
    if (running_ != 0)
        return false;
    running_ = ++lastId_;
    const CommandExecution execution(this, running_);
    emit executionStarted();
    if (work_)
        work_(execution);
    return true;
}

void Command::finishExecution(quint64 id, int value)
{
    if (id == 0 || running_ != id)
        return;
    running_ = 0;
    // A subscriber of next() may delete the command; the guard keeps completed() from being sent
    // by a destroyed object.
    QPointer<Command> alive(this);
    emit next(value);
    if (alive)
        emit completed();
}

} // namespace plat
