/*
 * Splits a report in two: its printer calls are recorded on the caller's thread, then replayed on
 * a real printer by a pool thread. The pool queues each recording with its detached job, workers
 * claim entries in the order given, and takeOldest returns outcomes in that same order, whichever
 * job ends first. One mutex guards the queue and the stop flag; toDraw_ wakes workers, drawn_
 * wakes whoever waits for a job's end.
 */
#include "report_jobs.h"

#include <algorithm>
#include <chrono>
#ifdef __linux__
#include <sched.h>
#endif

namespace talora {

using Op = RecordedCall::Op;

void RecordingJobPrinter::setTitle(std::string_view ansiTitle) {
    add({.op = Op::Title, .text = std::string(ansiTitle)});
}

// Recording reports success for each call, so the report is laid out to its end; real printer
// failures show up only in replayJob.
bool RecordingJobPrinter::beginDoc() {
    printing_ = true;
    add({.op = Op::Begin});
    return true;
}

bool RecordingJobPrinter::setFontName(std::string_view name) {
    add({.op = Op::FontName, .text = std::string(name)});
    return true;
}

bool RecordingJobPrinter::setFontSize(int points) {
    add({.op = Op::FontSize, .a = points});
    return true;
}

bool RecordingJobPrinter::rectangle(int left, int top, int right, int bottom) {
    add({.op = Op::Rect, .a = left, .b = top, .c = right, .d = bottom});
    return true;
}

bool RecordingJobPrinter::textOut(int x, int y, std::string_view ansiText) {
    add({.op = Op::Text, .a = x, .b = y, .text = std::string(ansiText)});
    return true;
}

bool RecordingJobPrinter::newPage() {
    add({.op = Op::NewPage});
    return true;
}

bool RecordingJobPrinter::moveTo(int x, int y) {
    add({.op = Op::MoveTo, .a = x, .b = y});
    return true;
}

bool RecordingJobPrinter::lineTo(int x, int y) {
    add({.op = Op::LineTo, .a = x, .b = y});
    return true;
}

bool RecordingJobPrinter::endDoc() {
    printing_ = false;
    add({.op = Op::End});
    return true;
}

std::vector<RecordedCall> RecordingJobPrinter::take() {
    std::vector<RecordedCall> out;
    out.swap(calls_);
    return out;
}

namespace {

bool draw(const RecordedCall& call, Printer& printer) {
    switch (call.op) {
    case Op::FontName:
        return printer.setFontName(call.text);
    case Op::FontSize:
        return printer.setFontSize(call.a);
    case Op::Rect:
        return printer.rectangle(call.a, call.b, call.c, call.d);
    case Op::Text:
        return printer.textOut(call.a, call.b, call.text);
    case Op::NewPage:
        return printer.newPage();
    case Op::MoveTo:
        return printer.moveTo(call.a, call.b);
    case Op::LineTo:
        return printer.lineTo(call.a, call.b);
    // replayJob handles these itself, since they frame the job rather than draw on it.
    case Op::Title:
    case Op::Begin:
    case Op::End:
        break;
    }
    return true;
}

} // namespace

// Repeats the recorded calls in order. If a textOut fails, later drawing calls are skipped, but
// End is still reached: the job is closed and the result is false.
bool replayJob(const std::vector<RecordedCall>& calls, Printer& printer) {
    bool allDrawn = true;
    for (const auto& call : calls) {
        switch (call.op) {
        case Op::Title:
            printer.setTitle(call.text);
            break;
        case Op::Begin:
            if (!printer.beginDoc()) {
                // Nothing was begun, so there is no job to end.
                return false;
            }
            break;
        case Op::End:
            // endDoc comes first in the condition so that it runs even after a failed drawing
            // call.
            return printer.endDoc() && allDrawn;
        default:
            // After a failure the report draws nothing more until its end.
            allDrawn = allDrawn && draw(call, printer);
            break;
        }
    }
    return allDrawn;
}

namespace {

// The processor cores this process may run on (a `taskset` counts).
int usableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    // On failure, the general core count below is used.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
#endif
    // hardware_concurrency may return 0 when the count is unknown.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

ReportPool::ReportPool(int threads) {
    if (threads <= 0) {
        threads = usableCores();
    }
    workers_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

ReportPool::~ReportPool() {
    {
        // Waits for all entries to end before raising stopping_, because a worker that sees the
        // flag leaves without looking for work. Outcomes not yet taken are dropped.
        std::unique_lock lock(mutex_);
        // Every job given is drawn to its end: a begun job is never dropped.
        drawn_.wait(lock, [this] {
            return std::all_of(entries_.begin(), entries_.end(),
                               [](const auto& e) { return e->ended; });
        });
        stopping_ = true;
    }
    toDraw_.notify_all();
    for (auto& worker : workers_) {
        worker.join();
    }
}

// Counts jobs given and not yet taken, drawn or not. CorrectAllAnswerFiles uses it as its limit:
// when threads() is 4, a ninth job makes it collect the oldest first.
std::size_t ReportPool::waiting() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void ReportPool::give(std::unique_ptr<DetachedJob> job, std::vector<RecordedCall> calls) {
    auto entry = std::make_shared<Entry>();
    entry->job = std::move(job);
    entry->calls = std::move(calls);
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    toDraw_.notify_one();
}

void ReportPool::work() {
    for (;;) {
        // Shared ownership keeps the entry alive here even if takeOldest removes it from the queue
        // as soon as it has ended.
        std::shared_ptr<Entry> entry;
        {
            std::unique_lock lock(mutex_);
            toDraw_.wait(lock, [&] {
                if (stopping_) {
                    return true;
                }
                for (const auto& e : entries_) {
                    if (!e->started) {
                        entry = e;
                        return true;
                    }
                }
                return false;
            });
            // Still null only when the wait ended because of stopping_.
            if (!entry) {
                return;
            }
            // Marked under the same lock that found it, so no two workers draw one job.
            entry->started = true;
        }
        Outcome outcome;
        try {
            outcome.printed =
                entry->job->run([&](Printer& printer) { return replayJob(entry->calls, printer); });
            if (!outcome.printed) {
                outcome.error = entry->job->lastError();
            }
        } catch (const std::exception&) {
            // An exception leaving a thread's function would end the program, so it becomes a
            // failed outcome, and the entry still ends for those waiting on it.
            outcome.printed = false;
            outcome.error = "Mémoire insuffisante.";
        }
        // The job's own printer and file go before the run hears of its end.
        entry->job.reset();
        entry->calls.clear();
        {
            std::lock_guard lock(mutex_);
            entry->outcome = std::move(outcome);
            entry->ended = true;
        }
        // All are woken because takeOldest and the destructor wait on the same condition.
        drawn_.notify_all();
    }
}

// Blocks until the oldest job has ended, even if later ones are already drawn; this keeps messages
// and progress in the folder's order.
ReportPool::Outcome ReportPool::takeOldest(const std::function<void()>& keepAlive) {
    std::unique_lock lock(mutex_);
    if (entries_.empty()) {
        return {};
    }
    const auto oldest = entries_.front();
    while (!oldest->ended) {
        if (!keepAlive) {
            drawn_.wait(lock, [&] { return oldest->ended; });
            break;
        }
        // Unlocked during the callback so workers can claim and finish jobs meanwhile, and so a
        // callback that calls waiting() does not deadlock.
        lock.unlock();
        keepAlive();
        lock.lock();
        // Waits at most 10 ms before the next keepAlive, less if the job ends sooner.
        drawn_.wait_for(lock, std::chrono::milliseconds(10), [&] { return oldest->ended; });
    }
    entries_.pop_front();
    return oldest->outcome;
}

} // namespace talora
