#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

namespace plat {

class Command;

// The outlet of one execution of a command: the work reports its one value through it, which also
// ends the execution. A copy may be kept until a reply arrives; once the execution has ended, or
// its command is gone, finishing again does nothing.
class CommandExecution {
public:
    // Sends the value to the command's subscribers and ends the execution.
    void finish(int value) const;
    // Whether the execution is still running.
    bool isActive() const;

private:
    friend class Command;
    CommandExecution(Command* command, quint64 id)
        : command_(command)
        , id_(id)
    {
    }
    QPointer<Command> command_;
    quint64 id_ = 0;
};

// Runs its work one execution at a time: a start while an execution runs is dropped. Each
// execution sends one value and completes, possibly before execute() returns. Subscribers connect
// to the signals with a context object of their own, so a subscription ends with its subscriber.
// Main thread only.
class Command : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(const CommandExecution& execution)>;

    // The command owns the work; the parent owns the command.
    explicit Command(Work work, QObject* parent = nullptr);

    // Starts an execution; false (nothing started) while one runs.
    bool execute();
    bool isExecuting() const { return running_ != 0; }

signals:
    void executionStarted();
    // The value of the latest execution. The command is no longer executing when it is sent, so a
    // subscriber may start the next execution from here.
    void next(int value);
    // The latest execution has ended (right after its value).
    void completed();

private:
    friend class CommandExecution;
    void finishExecution(quint64 id, int value);

    Work work_;
    quint64 running_ = 0; // id of the running execution, 0 when idle
    quint64 lastId_ = 0;
};

} // namespace plat
