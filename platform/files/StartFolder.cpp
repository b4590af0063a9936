#include "platform/files/StartFolder.h"

#include "platform/files/TimedCall.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

struct Reading {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<StartFolder> result;
};

// Set by beginReadingStartFolder, taken by takeStartFolder; both on the
// program's main thread.
std::shared_ptr<Reading> begun;

} // namespace

StartFolder readStartFolder(const QByteArray &home)
{
    QByteArray folder = currentFolderInTime();
    if (folder.isEmpty() || folderOpenErrorInTime(folder) != 0)
        folder = home;
    // A relative HOME would name another folder for each list that reads it.
    if (!folder.startsWith('/') || folderOpenErrorInTime(folder) != 0)
        folder = "/";
    return {folder, listFolderContentsInTime(folder)};
}

void beginReadingStartFolder()
{
    auto reading = std::make_shared<Reading>();
    // Read here: the environment may change under a thread reading it.
    QByteArray home = qgetenv("HOME");
    try {
        std::thread([reading, home = std::move(home)] {
            StartFolder start = readStartFolder(home);
            const std::lock_guard lock(reading->mutex);
            reading->result.emplace(std::move(start));
            reading->done.notify_one();
        }).detach();
    } catch (const std::system_error &) {
        return; // no thread: the folder is read when it is taken
    }
    begun = std::move(reading);
}

StartFolder takeStartFolder()
{
    const std::shared_ptr<Reading> reading = std::exchange(begun, nullptr);
    if (!reading)
        return readStartFolder(qgetenv("HOME"));
    std::unique_lock lock(reading->mutex);
    reading->done.wait(lock, [&] { return reading->result.has_value(); });
    return std::move(*reading->result);
}

} // namespace platform
