#pragma once

// Looks at drives and folders with a bound on the wait. A file system whose
// server is gone (a network share after the office, a stopped FUSE process)
// can block any call on it for as long as the kernel keeps trying, possibly
// forever; the window must never be held by one.

#include "platform/files/Listing.h"

#include <QByteArrayList>

#include <algorithm>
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

// How long the window waits for a drive that tells it nothing: a look that
// has heard nothing from its drive for this long is given up.
inline constexpr std::chrono::milliseconds DriveAnswerLimit{2000};

namespace detail {

// The drives on which a given-up look is still waiting, by the mount points
// that hold its paths (read from the mount table, which asks no drive).
// While one waits there, no other look is started on the same drive.
bool driveIsWaitedOn(const QByteArrayList &paths);
QByteArrayList noteWaitingOn(const QByteArrayList &paths);
void noteAnswered(const QByteArrayList &drives);

// On the windows' thread, what it does between looks at a look's progress
// (setWhileWaiting); null on any other thread, or when nothing is set.
void (*whileWaitingHere())();

} // namespace detail

// What the windows' thread does every WindowAnswerInterval while it waits on
// a look: the window sets it, so that it goes on repainting and answering the
// desktop (its checks that the program still responds) while taking no
// input. Until then, and on any other thread, a wait only waits.
void setWhileWaiting(void (*answer)());

// How long the windows' thread waits on a look before it lets the windows
// repaint: well within the blink that a user notices.
inline constexpr std::chrono::milliseconds WindowAnswerInterval{25};

// Runs call on a thread of its own and waits for it while its drive answers:
// the wait ends with the result, or with nothing once limit has passed with
// no progress. A call that takes a LookProgress & reports progress there
// (a listing: one step per entry read), so that a slow drive that keeps
// answering is waited for; any other call has limit in all. Nothing too when
// paths (those the call looks at) lie on a drive where a given-up look still
// waits, or no thread could be started.
//
// A call that has not answered is left to end on its own thread; its late
// result is destroyed there and reaches nothing else, so call must own
// everything it uses (capture by value, never the caller's state).
//
// On the windows' thread the wait lets the windows repaint every
// WindowAnswerInterval (setWhileWaiting), taking no user input, so no handler
// of the caller's can run before it returns; any other thread only blocks on
// a condition.
template <class F>
auto callWithin(std::chrono::milliseconds limit, F call, const QByteArrayList &paths = {})
{
    constexpr bool reportsProgress = std::is_invocable_v<F &, LookProgress &>;
    using Result =
        typename std::conditional_t<reportsProgress, std::invoke_result<F &, LookProgress &>,
                                    std::invoke_result<F &>>::type;
    static_assert(!std::is_void_v<Result>, "a look gives an answer");
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<Result> answer;
        LookProgress progress{0};
        bool abandoned = false;
        QByteArrayList waitedDrives; // where this look, given up, still waits
    };
    // A drive that left a look waiting is asked nothing more until it answers:
    // each new look would only leave one more thread waiting.
    if (!paths.isEmpty() && detail::driveIsWaitedOn(paths))
        return std::optional<Result>();
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, call = std::move(call)]() mutable {
            Result answer = [&] {
                if constexpr (reportsProgress)
                    return call(shared->progress);
                else
                    return call();
            }();
            const std::lock_guard lock(shared->mutex);
            if (shared->abandoned) {
                detail::noteAnswered(shared->waitedDrives);
                return; // too late: answer dies here, on this thread
            }
            shared->answer.emplace(std::move(answer));
            shared->answered.notify_one();
        }).detach();
    } catch (const std::system_error &) {
        return std::optional<Result>();
    }
    // Wakes a few times per limit to see whether the drive is still answering,
    // and on the windows' thread often enough to keep them painted.
    using Clock = std::chrono::steady_clock;
    void (*const answerWindows)() = detail::whileWaitingHere();
    auto slice = std::max(limit / 8, std::chrono::milliseconds(1));
    if (answerWindows)
        slice = std::min(slice, WindowAnswerInterval);
    unsigned heard = 0;
    auto lastHeard = Clock::now();
    std::unique_lock lock(shared->mutex);
    for (;;) {
        const auto now = Clock::now();
        if (const unsigned step = shared->progress.load(std::memory_order_relaxed); step != heard) {
            heard = step;
            lastHeard = now;
        }
        if (now - lastHeard >= limit)
            break;
        if (shared->answered.wait_until(lock, std::min(lastHeard + limit, now + slice),
                                        [&] { return shared->answer.has_value(); }))
            return std::move(shared->answer);
        if (answerWindows) {
            lock.unlock(); // the look may answer meanwhile
            answerWindows();
            lock.lock();
        }
    }
    shared->abandoned = true;
    shared->waitedDrives = detail::noteWaitingOn(paths);
    return std::optional<Result>();
}

// The looks that the window takes, each bounded by DriveAnswerLimit. A look
// that has not answered fails with ETIMEDOUT: the drive does not answer.

// listFolder; a folder that has not answered gives no entries. A listing
// that goes on receiving entries is waited for to its end.
FolderListing listFolderInTime(const QByteArray &folder, EntryKind kind);
// listFolderContents, waited for as listFolderInTime.
FolderContents listFolderContentsInTime(const QByteArray &folder);
// folderOpenError.
int folderOpenErrorInTime(const QByteArray &folder);
// currentFolder; empty when it has not answered.
QByteArray currentFolderInTime();
// Whether a and b lie on one file system; false when either has not answered.
bool sameDeviceInTime(const QByteArray &a, const QByteArray &b);
// folder.placeOf(path): 0 when path still leads to the open folder,
// FolderHandle::Elsewhere, or the errno (ETIMEDOUT: the drive does not answer).
int folderPlaceInTime(const FolderHandle &folder, const QByteArray &path);

} // namespace platform
