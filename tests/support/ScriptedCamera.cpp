/*
 * Implements the scripted camera. Each takeStill call from the code under test queues its
 * completion under the mutex, and the test later removes them oldest first: completeStill runs one
 * on a fresh thread, and takeStillCompletion hands one back to the caller. applyRunning records
 * each running state asked for, while the lock and torch calls only count.
 */
#include "ScriptedCamera.h"

#include <thread>

namespace plat {

ScriptedCamera::ScriptedCamera()
    : ScriptedCamera(Capabilities())
{
}

ScriptedCamera::ScriptedCamera(Capabilities capabilities)
    : caps_(capabilities)
{
}

ScriptedCamera::~ScriptedCamera()
{
    shutDown();
}

bool ScriptedCamera::completeStill(const SampleBuffer& still)
{
    StillCompletion completion;
    {
        std::lock_guard lock(mutex_);
        if (stills_.empty())
            return false;
        completion = std::move(stills_.front());
        stills_.erase(stills_.begin());
    }
    // The lock is released by now, so a completion that asks for another still can queue it
    // without deadlocking; join means this returns only after the completion has.
    std::thread([&] { completion(still); }).join();
    return true;
}

CameraDevice::StillCompletion ScriptedCamera::takeStillCompletion()
{
    std::lock_guard lock(mutex_);
    if (stills_.empty())
        return {};
    StillCompletion completion = std::move(stills_.front());
    stills_.erase(stills_.begin());
    return completion;
}

int ScriptedCamera::pendingStills() const
{
    std::lock_guard lock(mutex_);
    return int(stills_.size());
}

std::vector<bool> ScriptedCamera::appliedRunning() const
{
    std::lock_guard lock(mutex_);
    return applied_;
}

bool ScriptedCamera::lockForConfiguration()
{
    if (!caps_.lockable)
        return false;
    ++locks_;
    return true;
}

void ScriptedCamera::setTorchMode(TorchMode mode)
{
    torch_ = mode;
    ++torchChanges_;
}

void ScriptedCamera::applyRunning(bool running)
{
    std::lock_guard lock(mutex_);
    applied_.push_back(running);
}

void ScriptedCamera::takeStill(StillCompletion completion)
{
    // The counter is atomic, so it is bumped outside the lock.
    ++stillRequests_;
    std::lock_guard lock(mutex_);
    stills_.push_back(std::move(completion));
}

} // namespace plat
