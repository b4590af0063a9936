#pragma once

// Looks at drives and folders with a bound on the wait. A file system whose
// server is gone (a network share after the office, a stopped FUSE process)
// can block any call on it for as long as the kernel keeps trying, possibly
// forever; the window must never be held by one.

#include "platform/files/Listing.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace platform {

// How long the window waits for a drive to answer one look.
inline constexpr std::chrono::milliseconds DriveAnswerLimit{2000};

// Runs call on a thread of its own and waits for it at most limit. Gives its
// result, or nothing when it has not answered by then (or no thread could be
// started). A call that has not answered is left to end on its own thread;
// its late result is destroyed there and reaches nothing else, so call must
// own everything it uses (capture by value, never the caller's state).
//
// The caller's thread only blocks on a condition: no events are handled
// while it waits, so nothing can re-enter the caller.
template <class F>
std::optional<std::invoke_result_t<F &>> callWithin(std::chrono::milliseconds limit, F call)
{
    using Result = std::invoke_result_t<F &>;
    static_assert(!std::is_void_v<Result>, "a look gives an answer");
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<Result> answer;
        bool abandoned = false;
    };
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, call = std::move(call)]() mutable {
            Result answer = call();
            const std::lock_guard lock(shared->mutex);
            if (shared->abandoned)
                return; // too late: answer dies here, on this thread
            shared->answer.emplace(std::move(answer));
            shared->answered.notify_one();
        }).detach();
    } catch (const std::system_error &) {
        return std::nullopt;
    }
    std::unique_lock lock(shared->mutex);
    if (shared->answered.wait_for(lock, limit, [&] { return shared->answer.has_value(); }))
        return std::move(shared->answer);
    shared->abandoned = true;
    return std::nullopt;
}

// The looks that the window takes, each bounded by DriveAnswerLimit. A look
// that has not answered fails with ETIMEDOUT: the drive does not answer.

// listFolder; a folder that has not answered gives no entries.
FolderListing listFolderInTime(const QByteArray &folder, EntryKind kind);
// listFolderContents; a folder that has not answered gives no entries.
FolderContents listFolderContentsInTime(const QByteArray &folder);
// folderOpenError.
int folderOpenErrorInTime(const QByteArray &folder);
// currentFolder; empty when it has not answered.
QByteArray currentFolderInTime();
// Whether a and b lie on one file system; false when either has not answered.
bool sameDeviceInTime(const QByteArray &a, const QByteArray &b);

} // namespace platform
